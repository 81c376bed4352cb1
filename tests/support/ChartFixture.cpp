/*
 * Reads a chart back in the form the tests compare. Point labels and values come straight from the
 * series. The left axis' labels are instead found by scanning the laid-out scene for text items.
 */
#include "support/ChartFixture.h"

#include "toolkit/TChart.h"

#include <QAbstractAxis>
#include <QApplication>
#include <QChart>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <algorithm>

QStringList SeriesLabels(const TChartSeries* series)
{
    QStringList labels;
    for (int i = 0; i < series->Count(); ++i)
        labels.append(series->Label(i));
    return labels;
}

QStringList LeftAxisLabels(TDBChart* chart)
{
    // Pending chart changes are flushed and the event loop is run, so the scene shows the current
    // layout before it is scanned.
    chart->Flush();
    QApplication::processEvents(); // the chart lays its axes out from the event loop
    const QAbstractAxis* left = chart->chart()->axes(Qt::Vertical).value(0);
    const QRectF plot = chart->chart()->mapRectToScene(chart->chart()->plotArea());
    QList<const QGraphicsTextItem*> items;
    for (const QGraphicsItem* item : chart->scene()->items()) {
        const auto* text = dynamic_cast<const QGraphicsTextItem*>(item);
        // A left-axis label is any visible, non-empty text item lying wholly left of the plot area
        // that is not the axis title.
        if (text && text->isVisible() && text->sceneBoundingRect().right() <= plot.left()
            && !text->toPlainText().isEmpty() && text->toPlainText() != left->titleText())
            items.append(text);
    }
    // Scene y grows downward, so sorting by descending centre y puts the bottom label first.
    std::sort(items.begin(), items.end(), [](const QGraphicsTextItem* a, const QGraphicsTextItem* b) {
        return a->sceneBoundingRect().center().y() > b->sceneBoundingRect().center().y();
    });
    QStringList labels;
    for (const QGraphicsTextItem* item : items)
        labels.append(item->toPlainText());
    return labels;
}

QList<double> SeriesValues(const TChartSeries* series)
{
    QList<double> values;
    for (int i = 0; i < series->Count(); ++i)
        values.append(series->Value(i));
    return values;
}
