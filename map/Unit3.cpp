#include "map/Unit3.h"

#include "map/MapRules.h"
#include "map/Unit4.h"
#include "toolkit/Forms.h"
#include "toolkit/SysUtils.h"
#include "toolkit/TApplication.h"

#include <QAbstractAxis>
#include <QChart>

TForm3* Form3 = nullptr;

namespace {

// Flat white charts without title or legend; the left axis carries the PWM.
void SetUpChart(TDBChart* chart, const QString& bottomTitle)
{
    chart->chart()->setTitle(QString());
    chart->chart()->setPlotAreaBackgroundBrush(Qt::white);
    chart->chart()->setPlotAreaBackgroundVisible(true);
    chart->setFrameShape(QFrame::NoFrame);
    chart->SetBottomTitle(bottomTitle);
    chart->SetLeftTitle(QStringLiteral("PWM"));
    // 35 pressures or 25 speeds along 650 pixels: the labels stand upright so that each shows whole.
    for (QAbstractAxis* axis : chart->chart()->axes(Qt::Horizontal)) {
        axis->setLabelsAngle(-90);
        axis->setTruncateLabels(false);
    }
}

} // namespace

TForm3::TForm3()
{
    Form3 = this;
    if (Application)
        Application->AdoptForm(this);
    setupUi(this);
    SetFixedWindowFrame(this);
    SetClientSize(this, 654, 427);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    setAutoFillBackground(true);

    SetUpChart(DBChart1, QStringLiteral("MAP (kpa)"));
    DBChart1->SetLeftLabelsFromMinimum();
    Series1 = DBChart1->AddSeries(Qt::red, 2, QColor(255, 128, 128));
    SetUpChart(DBChart2, QStringLiteral("RPM"));
    DBChart2->SetLeftRange(-5, 260);
    DBChart2->SetLeftStep(50);
    DBChart2->SetLeftLabelsFromMinimum(); // labels at -5, 45, ... 245
    FastLineSeries1 = DBChart2->AddSeries(Qt::green, 2, QColor(128, 255, 128));
}

TForm3::~TForm3()
{
    if (Form3 == this)
        Form3 = nullptr;
}

void TForm3::RefreshGraph(int gridColumn, int gridRow)
{
    Series1->ClearSeries();
    FastLineSeries1->ClearSeries();
    // The column from 0 rpm (grid row 25) up to 7200 rpm (grid row 1).
    for (int b = 1; b <= MapRows; ++b)
        FastLineSeries1->AddPoint(StrToInt(Form4->Cell(gridColumn, MapRows + 1 - b)), IntToStr(300 * (b - 1)));
    // The row over the pressures of the grid's header.
    for (int k = 1; k <= MapColumns; ++k)
        Series1->AddPoint(StrToInt(Form4->Cell(k, gridRow)), IntToStr(ColumnPressure(k)));
}

// The map editor's "Graph" button: the window opens beside the editor with
// the points of the last refill.
void TForm4::Button4Click()
{
    Form3->move(x() + 20, y() + 20);
    ShowWindow(Form3);
}
