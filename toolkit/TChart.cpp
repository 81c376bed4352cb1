#include "toolkit/TChart.h"

#include "toolkit/SysUtils.h"

#include <QCategoryAxis>
#include <QChart>
#include <QLineSeries>
#include <QPainter>
#include <QValueAxis>
#include <algorithm>
#include <cmath>

namespace {
// Room between a mark and its point, and between a mark and the view's edge.
constexpr int MarkGap = 3;
// The bottom axis of an empty chart keeps one blank label about as wide as
// four digits: without a label the axis is not laid out and its title stays in
// the chart's top-left corner, and a narrower label leaves the title no room.
// Axis labels are laid out as rich text, where plain blanks would collapse.
const QString EmptyAxisLabel = QStringLiteral("&nbsp;").repeated(6);
} // namespace

void TChartSeries::ClearSeries()
{
    values_.clear();
    labels_.clear();
    chart_->Schedule();
}

void TChartSeries::AddPoint(double value, const QString& label)
{
    values_.append(value);
    labels_.append(label);
    chart_->Schedule();
}

void TChartSeries::SetMarksVisible(bool visible)
{
    marks_ = visible;
    chart_->viewport()->update();
}

TDBChart::TDBChart(QWidget* parent)
    : QChartView(parent), bottom_(new QCategoryAxis), left_(new QValueAxis), marksFont_(QStringLiteral("Arial"))
{
    marksFont_.setPixelSize(9);
    const QFontMetrics marks(marksFont_);
    QChart* c = chart();
    c->legend()->hide();
    c->setBackgroundBrush(Qt::white);
    c->setBackgroundRoundness(0);
    // Room above the plot for the marks of the highest points, and on the
    // right for half a mark of the last point.
    c->setMargins(QMargins(4, marks.height() + 2 * MarkGap, marks.horizontalAdvance(QStringLiteral("255")) / 2 + MarkGap, 4));
    bottom_->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    left_->setLabelFormat(QStringLiteral("%g"));
    left_->setTickType(QValueAxis::TicksDynamic);
    left_->setTickAnchor(0);
    c->addAxis(bottom_, Qt::AlignBottom);
    c->addAxis(left_, Qt::AlignLeft);
    setRenderHint(QPainter::Antialiasing, false);
    setInteractive(false);
    // The marks lie outside the items that change: every change repaints the
    // whole view, so no mark of an earlier fill stays on the screen.
    setViewportUpdateMode(QGraphicsView::FullViewportUpdate);
    Rescale();
}

TDBChart::~TDBChart() { qDeleteAll(series_); }

void TDBChart::Schedule()
{
    // Laying out a chart costs far more than a point: the points of one fill
    // reach the chart together, once the filling handler has returned.
    if (scheduled_)
        return;
    scheduled_ = true;
    QMetaObject::invokeMethod(this, [this] { Flush(); }, Qt::QueuedConnection);
}

void TDBChart::Flush()
{
    scheduled_ = false;
    for (TChartSeries* s : series_) {
        QList<QPointF> points;
        points.reserve(s->Count());
        for (int i = 0; i < s->Count(); ++i)
            points.append(QPointF(i, s->Value(i)));
        s->line_->replace(points);
    }
    Rescale();
    viewport()->update();
}

TChartSeries* TDBChart::AddSeries(const QColor& colour, int width, const QColor& markColour)
{
    auto* line = new QLineSeries;
    QPen pen(colour);
    pen.setWidth(width);
    line->setPen(pen);
    // The chart draws the marks itself (drawForeground): each shows whole,
    // inside the view and clear of the left axis' labels.
    line->setPointLabelsVisible(false);
    Q_UNUSED(markColour); // the marks are transparent: the mark colour shows nowhere
    chart()->addSeries(line);
    line->attachAxis(bottom_);
    line->attachAxis(left_);
    series_.append(new TChartSeries(this, line));
    Schedule();
    return series_.constLast();
}

void TDBChart::SetBottomTitle(const QString& title) { bottom_->setTitleText(title); }

void TDBChart::SetLeftTitle(const QString& title) { left_->setTitleText(title); }

void TDBChart::SetLeftRange(double minimum, double maximum)
{
    fixedRange_ = true;
    fixedLow_ = minimum;
    fixedHigh_ = maximum;
    Rescale();
}

void TDBChart::SetLeftStep(double step)
{
    leftStep_ = step;
    Rescale();
}

double TDBChart::LeftStep() const { return left_->tickInterval(); }

void TDBChart::SetLeftLabelsFromMinimum()
{
    labelsFromMinimum_ = true;
    Rescale();
}

double TDBChart::NiceStep(double span)
{
    if (!(span > 0))
        return 1;
    const double rough = span / 5;
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    for (const double factor : {1.0, 2.0, 5.0})
        if (factor * power >= rough * (1 - 1e-9))
            return factor * power;
    return 10 * power;
}

void TDBChart::Rescale()
{
    // Bottom axis: one label per point index, taken from the longest series.
    const TChartSeries* longest = nullptr;
    for (const TChartSeries* s : series_)
        if (!longest || s->Count() > longest->Count())
            longest = s;
    const int count = longest ? longest->Count() : 0;
    QStringList labels;
    for (int i = 0; i < count; ++i) {
        QString label = longest->Label(i);
        while (labels.contains(label))
            label += QChar(0x200B); // category labels must differ; an invisible mark keeps them apart
        labels.append(label);
    }
    if (count == 0)
        labels.append(EmptyAxisLabel);
    // Laying out the axis' labels again costs more than the rest of a refill:
    // labels that stay as they are stay put (each at its point's index).
    if (bottom_->categoriesLabels() != labels) {
        for (const QString& label : bottom_->categoriesLabels())
            bottom_->remove(label);
        for (int i = 0; i < labels.size(); ++i)
            bottom_->append(labels[i], i);
    }
    bottom_->setRange(0, std::max(1, count - 1));

    double low = fixedLow_, high = fixedHigh_;
    if (!fixedRange_) {
        bool any = false;
        for (const TChartSeries* s : series_)
            for (int i = 0; i < s->Count(); ++i) {
                low = any ? std::min(low, s->Value(i)) : s->Value(i);
                high = any ? std::max(high, s->Value(i)) : s->Value(i);
                any = true;
            }
        if (!any)
            low = 0, high = 1;
        if (low == high) {
            // Equal values still get a scale: a step below and above them.
            const double margin = leftStep_ > 0 ? leftStep_ : 1;
            low -= margin;
            high += margin;
        }
    }
    SetLeftScale(low, high, leftStep_ > 0 ? leftStep_ : NiceStep(high - low));
}

void TDBChart::SetLeftScale(double low, double high, double step)
{
    left_->setTickAnchor(labelsFromMinimum_ ? low : 0);
    // The axis lays out a label for every step at each change of its range
    // or step: a coarser step comes before the range and a finer one after
    // it, so that no layout in between holds more labels than the old or the
    // new scale (a step of 0.2 over a range of 800 would make 4000 labels).
    if (step >= left_->tickInterval()) {
        left_->setTickInterval(step);
        left_->setRange(low, high);
    } else {
        left_->setRange(low, high);
        left_->setTickInterval(step);
    }
}

QList<TDBChart::Mark> TDBChart::Marks(const TChartSeries* series) const
{
    QList<Mark> marks;
    if (!series->marks_ || !series->line_->isVisible())
        return marks;
    const QFontMetrics metrics(marksFont_);
    const QRectF plot = chart()->mapRectToScene(chart()->plotArea());
    const QRectF view = chart()->mapRectToScene(chart()->rect());
    // The marks of the points the line shows, so that marks and line agree.
    for (const QPointF& point : series->line_->points()) {
        const QPointF at = chart()->mapToScene(chart()->mapToPosition(point, series->line_));
        const QString text = FloatToStr(point.y());
        const int width = metrics.horizontalAdvance(text);
        // Centred above its point, but never over the left axis' labels nor
        // past the view's right or top edge.
        const double right = std::max(plot.left(), view.right() - width - MarkGap);
        const double x = std::clamp(at.x() - width / 2.0, plot.left() + 1, right);
        const double top = std::max(at.y() - MarkGap - metrics.height(), view.top() + 1);
        marks.append({text, QRectF(x, top, width, metrics.height())});
    }
    return marks;
}

void TDBChart::drawForeground(QPainter* painter, const QRectF& rect)
{
    QChartView::drawForeground(painter, rect);
    painter->save();
    painter->setFont(marksFont_);
    painter->setPen(Qt::black);
    for (const TChartSeries* s : series_)
        for (const Mark& mark : Marks(s))
            painter->drawText(mark.rect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine | Qt::TextDontClip, mark.text);
    painter->restore();
}
