#pragma once
// A chart series' points as the tests compare them.
#include <QList>
#include <QStringList>

class TChartSeries;
class TDBChart;

// The labels of the series' points, in order.
QStringList SeriesLabels(const TChartSeries* series);
// The values of the series' points, in order.
QList<double> SeriesValues(const TChartSeries* series);
// The texts of the left axis' labels as the chart lays them out, from the
// bottom up.
QStringList LeftAxisLabels(TDBChart* chart);
