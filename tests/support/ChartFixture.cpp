#include "support/ChartFixture.h"

#include "toolkit/TChart.h"

QStringList SeriesLabels(const TChartSeries* series)
{
    QStringList labels;
    for (int i = 0; i < series->Count(); ++i)
        labels.append(series->Label(i));
    return labels;
}

QList<double> SeriesValues(const TChartSeries* series)
{
    QList<double> values;
    for (int i = 0; i < series->Count(); ++i)
        values.append(series->Value(i));
    return values;
}
