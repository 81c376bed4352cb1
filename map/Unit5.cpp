/*
 * Builds the updated-cells window, a grid of small coloured squares. The constructor registers the
 * window as Form5, creates the grid's cells, routes their painting to StringGrid1DrawCell and then
 * runs FormCreate, which hides both headers and fixes every row and column at 10 pixels. Each
 * square is filled with the colour UpdatedCellColour picks for its text, so writing a cell through
 * SetCell changes its colour. Cell and SetCell take the column first, while the grid's item()
 * takes the row first.
 */
#include "map/Unit5.h"

#include "map/MapRules.h"
#include "toolkit/Forms.h"
#include "toolkit/Guard.h"
#include "toolkit/TApplication.h"

#include <QHeaderView>
#include <QPainter>

TForm5* Form5 = nullptr;

namespace {
constexpr int SquareSize = 10;
} // namespace

TForm5::TForm5()
{
    // The destructor clears Form5 only while it still points at this window.
    Form5 = this;
    if (Application)
        Application->AdoptForm(this);
    setupUi(this);
    StringGrid1->CreateCells();
    StringGrid1->OnDrawCell = [this](QPainter& painter, int column, int row, const QRect& rect) {
        StringGrid1DrawCell(&painter, column, row, rect);
    };
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    setAutoFillBackground(true);
    SetBareWindowFrame(this);
    SetClientSize(this, 404, 293);
    move(1009, 419);
    // FormCreate runs after setupUi and CreateCells, since it reshapes headers that must already
    // exist.
    Guarded([this] { FormCreate(); });
}

TForm5::~TForm5()
{
    if (Form5 == this)
        Form5 = nullptr;
}

void TForm5::FormCreate()
{
    StringGrid1->horizontalHeader()->hide();
    StringGrid1->verticalHeader()->hide();
    for (QHeaderView* header : {StringGrid1->horizontalHeader(), StringGrid1->verticalHeader()}) {
        // The minimum is lowered to 1 so the 10-pixel default is not raised to the style's larger
        // minimum section size.
        header->setMinimumSectionSize(1);
        header->setSectionResizeMode(QHeaderView::Fixed);
        header->setDefaultSectionSize(SquareSize);
    }
    // Widgets paint through a back buffer already: the grid is double-buffered.
}

void TForm5::StringGrid1DrawCell(QPainter* Canvas, int ACol, int ARow, const QRect& Rect)
{
    Canvas->fillRect(Rect, UpdatedCellColour(StringGrid1->CellText(ACol, ARow)));
}

QString TForm5::Cell(int column, int row) const { return StringGrid1->CellText(column, row); }

// The arguments are swapped here because item() takes the row first. The item must already exist,
// which CreateCells in the constructor provides.
void TForm5::SetCell(int column, int row, const QString& text) { StringGrid1->item(row, column)->setText(text); }

void TForm5::ClearCells()
{
    // Empty text gives each square the colour UpdatedCellColour picks for an empty cell.
    for (int c = 0; c < MapColumns; ++c)
        for (int r = 0; r < MapRows; ++r)
            SetCell(c, r, QString());
}
