#pragma once
// The charting layer: a chart with line series that are cleared and filled
// point by point. A point is added with a value and a label; it sits at its
// index along the bottom axis, where its label is shown. Each point can carry
// a mark above it that shows its value.
#include <QChartView>
#include <QColor>
#include <QFont>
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
    // The value marks above the points; shown unless switched off.
    void SetMarksVisible(bool visible);
    bool MarksVisible() const { return marks_; }

private:
    friend class TDBChart;
    TChartSeries(class TDBChart* chart, QLineSeries* line) : chart_(chart), line_(line) {}
    TDBChart* chart_;
    QLineSeries* line_;
    QList<double> values_;
    QList<QString> labels_;
    bool marks_ = true;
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
    // The left axis' labels at every multiple of this step (or every step
    // from the minimum, below); without one the step is 1, 2 or 5 times a
    // power of ten, as the axis' range needs.
    void SetLeftStep(double step);
    double LeftStep() const;
    // The left axis' first label at the axis' minimum, the next ones a step
    // apart from it, instead of at the multiples of the step.
    void SetLeftLabelsFromMinimum();

    // Points reach the drawn chart together, from the event loop after the
    // handler that added them; Flush() brings them there at once.
    void Flush();

    // The 1-2-5 step that gives a range of this span about five labels.
    static double NiceStep(double span);

    // A value mark: its text and where it is drawn, in the view's scene.
    struct Mark {
        QString text;
        QRectF rect;
    };
    QList<Mark> Marks(const TChartSeries* series) const;

protected:
    // The value marks, drawn over the chart on every repaint of the view.
    void drawForeground(QPainter* painter, const QRectF& rect) override;

private:
    friend class TChartSeries;
    void Schedule();
    void SetLeftScale(double low, double high, double step);
    void Rescale();

    QList<TChartSeries*> series_;
    QCategoryAxis* bottom_;
    QValueAxis* left_;
    QFont marksFont_;
    double leftStep_ = 0;
    bool labelsFromMinimum_ = false;
    bool fixedRange_ = false;
    double fixedLow_ = 0;
    double fixedHigh_ = 1;
    bool scheduled_ = false;
};
