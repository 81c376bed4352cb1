#pragma once
#include <QApplication>
#include <QList>
#include <QString>
#include <QWidget>

// The application object. Its title is the caption of every box the program
// shows; it is deliberately not Qt's application display name, which Qt would
// append to every window title.
class TApplication : public QApplication {
    Q_OBJECT
public:
    TApplication(int& argc, char** argv);
    ~TApplication() override;

    QString Title;

    // The program's windows; the application releases them, last created first.
    void AdoptForm(QWidget* form);
    const QList<QWidget*>& Forms() const { return forms_; }

private:
    QList<QWidget*> forms_;
};

extern TApplication* Application;
