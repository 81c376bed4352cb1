#pragma once
// A status bar of fixed panels, each a plain text; the last panel takes the rest.
// A panel of fixed width shows its whole text in a smaller font where needed.
#include <QLabel>
#include <QList>
#include <QWidget>

class TStatusBar : public QWidget {
    Q_OBJECT
public:
    explicit TStatusBar(QWidget* parent = nullptr);

    // Adds a panel; width 0 means "the rest of the bar".
    void AddPanel(int width, Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter);
    int PanelCount() const { return int(panels_.size()); }
    QString PanelText(int index) const;
    void SetPanelText(int index, const QString& text);

private:
    void FitFont(QLabel* panel) const;

    QList<QLabel*> panels_;
};
