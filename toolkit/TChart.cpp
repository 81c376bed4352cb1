#include "toolkit/TChart.h"

#include <QCategoryAxis>
#include <QChart>
#include <QLineSeries>
#include <QValueAxis>
#include <algorithm>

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

TDBChart::TDBChart(QWidget* parent) : QChartView(parent), bottom_(new QCategoryAxis), left_(new QValueAxis)
{
    QChart* c = chart();
    c->legend()->hide();
    c->setBackgroundBrush(Qt::white);
    c->setBackgroundRoundness(0);
    c->setMargins(QMargins(4, 4, 4, 4));
    bottom_->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    left_->setLabelFormat(QStringLiteral("%g"));
    c->addAxis(bottom_, Qt::AlignBottom);
    c->addAxis(left_, Qt::AlignLeft);
    setRenderHint(QPainter::Antialiasing, false);
    setInteractive(false);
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
}

TChartSeries* TDBChart::AddSeries(const QColor& colour, int width, const QColor& markColour)
{
    auto* line = new QLineSeries;
    QPen pen(colour);
    pen.setWidth(width);
    line->setPen(pen);
    line->setPointLabelsVisible(true);
    line->setPointLabelsFormat(QStringLiteral("@yPoint"));
    line->setPointLabelsClipping(false);
    line->setPointLabelsColor(Qt::black);
    QFont marks(QStringLiteral("Arial"));
    marks.setPixelSize(9);
    line->setPointLabelsFont(marks);
    Q_UNUSED(markColour); // point labels of this chart component have no background of their own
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
    left_->setRange(minimum, maximum);
}

void TDBChart::Rescale()
{
    // Bottom axis: one label per point index, taken from the longest series.
    const TChartSeries* longest = nullptr;
    for (const TChartSeries* s : series_)
        if (!longest || s->Count() > longest->Count())
            longest = s;
    const int count = longest ? longest->Count() : 0;
    for (const QString& label : bottom_->categoriesLabels())
        bottom_->remove(label);
    for (int i = 0; i < count; ++i) {
        QString label = longest->Label(i);
        while (bottom_->categoriesLabels().contains(label))
            label += QChar(0x200B); // category labels must differ; an invisible mark keeps them apart
        bottom_->append(label, i);
    }
    bottom_->setRange(0, std::max(1, count - 1));
    if (fixedRange_)
        return;
    double low = 0, high = 1;
    bool any = false;
    for (const TChartSeries* s : series_)
        for (int i = 0; i < s->Count(); ++i) {
            low = any ? std::min(low, s->Value(i)) : s->Value(i);
            high = any ? std::max(high, s->Value(i)) : s->Value(i);
            any = true;
        }
    if (low == high)
        high = low + 1;
    left_->setRange(low, high);
}
