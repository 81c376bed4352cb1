#pragma once
// The charting layer: a chart with line series that are cleared and filled
// point by point. A point is added with a value and a label; it sits at its
// index along the bottom axis, where its label is shown.
#include <QChartView>
#include <QColor>
#include <QList>
#include <QString>

class QCategoryAxis;
class QLineSeries;
class QValueAxis;

class TChartSeries {
public:
    void ClearSeries();
    void AddPoint(double value, const QString& label);
    int Count() const { return int(values_.size()); }
    double Value(int index) const { return values_.at(index); }
    QString Label(int index) const { return labels_.at(index); }
    QLineSeries* Line() const { return line_; }

private:
    friend class TDBChart;
    TChartSeries(class TDBChart* chart, QLineSeries* line) : chart_(chart), line_(line) {}
    TDBChart* chart_;
    QLineSeries* line_;
    QList<double> values_;
    QList<QString> labels_;
};

class TDBChart : public QChartView {
    Q_OBJECT
public:
    explicit TDBChart(QWidget* parent = nullptr);
    ~TDBChart() override;

    // A line series of the given colour and width, with value marks.
    TChartSeries* AddSeries(const QColor& colour, int width, const QColor& markColour);
    void SetBottomTitle(const QString& title);
    void SetLeftTitle(const QString& title);
    // A fixed range of the left axis; without one the axis follows the values.
    void SetLeftRange(double minimum, double maximum);

    // Points reach the drawn chart together, from the event loop after the
    // handler that added them; Flush() brings them there at once.
    void Flush();

private:
    friend class TChartSeries;
    void Schedule();
    void Rescale();

    QList<TChartSeries*> series_;
    QCategoryAxis* bottom_;
    QValueAxis* left_;
    bool fixedRange_ = false;
    bool scheduled_ = false;
};
