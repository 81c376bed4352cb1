/*
 * A QTableWidget whose items keep their text in TStringGridItem and whose paintEvent draws each
 * cell through OnDrawCell, then the grid lines. Painting covers only the columns and rows that
 * cross the dirty region. TextOut and TextWidth share two hashes keyed by TextKey: images of text
 * already clipped to a cell, and pixel widths. Each hash has its own byte budget and is emptied
 * whole when an insert would pass it. A font change empties both hashes.
 */
#include "map/TStringGrid.h"

#include "toolkit/Guard.h"

#include <QPaintEvent>
#include <QPainter>
#include <QStyleOptionViewItem>
#include <QVarLengthArray>
#include <algorithm>

namespace {
// The kept images and the kept widths share the cache's bound, three to one.
constexpr qsizetype TextCacheLimit = 4 * 1024 * 1024;
// That is 3 MiB for images and 1 MiB for widths.
constexpr qsizetype DrawnLimit = TextCacheLimit / 4 * 3;
constexpr qsizetype WidthLimit = TextCacheLimit / 4;
// Texts longer than this are named by their hashes in the caches.
constexpr qsizetype LongText = 64;
// What a hash entry costs beside its text and image.
constexpr qsizetype EntryBytes = 96;
} // namespace

QVariant TStringGridItem::data(int role) const
{
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return text_;
    return QTableWidgetItem::data(role);
}

void TStringGridItem::setData(int role, const QVariant& value)
{
    if (role == Qt::DisplayRole || role == Qt::EditRole) {
        QString text = value.toString();
        // Storing equal text returns early, so the view gets no change and the cell is not
        // repainted.
        if (text == text_)
            return;
        text_ = std::move(text);
        // The base keeps a copy too and tells the view of the change.
        QTableWidgetItem::setData(Qt::DisplayRole, text_);
        return;
    }
    QTableWidgetItem::setData(role, value);
}

// The prototype makes the items the view creates TStringGridItem too, which CellText's static_cast
// relies on.
TStringGrid::TStringGrid(QWidget* parent) : QTableWidget(parent) { setItemPrototype(new TStringGridItem); }

void TStringGrid::CreateCells()
{
    // Cells that already have an item keep it.
    for (int c = 0; c < columnCount(); ++c)
        for (int r = 0; r < rowCount(); ++r)
            if (!item(r, c))
                setItem(r, c, new TStringGridItem);
}

TStringGrid::TextKey TStringGrid::KeyOf(const QString& text)
{
    TextKey key;
    key.Length = text.size();
    // Texts of up to 64 characters serve as their own key. Longer ones are named only by their
    // length and two differently seeded hashes, so the long text itself is never stored.
    if (text.size() <= LongText) {
        key.Short = text;
    } else {
        key.Digest[0] = qHash(text, size_t(0x9e3779b97f4a7c15ULL));
        key.Digest[1] = qHash(text, size_t(0xc2b2ae3d27d4eb4fULL));
    }
    return key;
}

int TStringGrid::TextWidth(const QString& text) { return TextWidth(text, KeyOf(text)); }

int TStringGrid::TextWidth(const QString& text, const TextKey& key)
{
    auto found = widths_.constFind(key);
    if (found != widths_.cend())
        return *found;
    const int width = fontMetrics().horizontalAdvance(text);
    // The entry's cost is the short key's characters at two bytes each plus 96. "123" costs 3 * 2
    // + 96 = 102, and a long text costs only 96.
    const qsizetype bytes = key.Short.size() * qsizetype(sizeof(QChar)) + EntryBytes;
    // Passing the budget clears every width rather than one entry; the new width is still stored.
    if (widthBytes_ + bytes > WidthLimit) {
        widths_.clear();
        widthBytes_ = 0;
    }
    widths_.insert(key, width);
    widthBytes_ += bytes;
    return width;
}

void TStringGrid::ClearTextCache()
{
    drawn_.clear();
    widths_.clear();
    drawnBytes_ = 0;
    widthBytes_ = 0;
}

const QImage& TStringGrid::Drawn(const DrawnKey& key, const QString& text)
{
    auto found = drawn_.constFind(key);
    if (found != drawn_.cend())
        return *found;
    const qreal ratio = devicePixelRatioF();
    // The image is sized in device pixels: a 26x18 cell at ratio 2 gives 52x36.
    QImage image((QSizeF(key.Size) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setFont(font());
    painter.setPen(QColor::fromRgba(key.Colour));
    // Adding the ascent makes y the top of the text rather than its baseline.
    painter.drawText(key.Offset.x(), key.Offset.y() + fontMetrics().ascent(), text);
    painter.end();
    const qsizetype bytes = image.sizeInBytes() + key.Text.Short.size() * qsizetype(sizeof(QChar)) + EntryBytes;
    // A screen of denser pixels needs bigger pictures for as many cells.
    const qsizetype limit = qsizetype(double(DrawnLimit) * std::max(1.0, ratio * ratio));
    if (drawnBytes_ + bytes > limit) {
        drawn_.clear();
        drawnBytes_ = 0;
    }
    drawnBytes_ += bytes;
    // The returned reference lives inside the hash; TextOut draws with it before any other insert
    // or clear can move it.
    return *drawn_.insert(key, std::move(image));
}

void TStringGrid::TextOut(QPainter& painter, const QRect& cell, int x, int y, const QString& text)
{
    // Empty text or an empty cell draws nothing and adds no entry.
    if (text.isEmpty() || cell.isEmpty())
        return;
    // The colour, the offset inside the cell and the cell size are part of the key, so the same
    // text centred in another width or drawn in another pen gets its own image.
    const DrawnKey key{KeyOf(text), painter.pen().color().rgba(), QPoint(x - cell.left(), y - cell.top()), cell.size()};
    painter.drawImage(cell.topLeft(), Drawn(key, text));
}

void TStringGrid::changeEvent(QEvent* event)
{
    // Both the kept images and the kept widths depend on the font.
    if (event->type() == QEvent::FontChange)
        ClearTextCache();
    QTableWidget::changeEvent(event);
}

void TStringGrid::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    const QRegion& region = event->region();
    const QRect dirty = region.boundingRect();
    // With lines shown, each cell rectangle leaves out its last pixel column and row for the line.
    const int line = showGrid() ? 1 : 0;
    const int columns = columnCount();
    const int rows = rowCount();
    // Where each row lies, asked of the header once per paint rather than once per cell.
    QVarLengthArray<int, 64> rowTop(rows);
    QVarLengthArray<int, 64> rowSize(rows);
    for (int r = 0; r < rows; ++r) {
        rowTop[r] = rowViewportPosition(r);
        rowSize[r] = rowHeight(r);
    }
    if (OnDrawCell) {
        Guarded([&] {
            for (int c = 0; c < columns; ++c) {
                const int x = columnViewportPosition(c);
                const int width = columnWidth(c);
                // Columns and rows outside the dirty bounding box are skipped cheaply;
                // region.intersects then drops cells that lie between the region's parts.
                if (x + width <= dirty.left() || x > dirty.right())
                    continue;
                for (int r = 0; r < rows; ++r) {
                    if (rowTop[r] + rowSize[r] <= dirty.top() || rowTop[r] > dirty.bottom())
                        continue;
                    const QRect cell(x, rowTop[r], width - line, rowSize[r] - line);
                    if (region.intersects(cell))
                        OnDrawCell(painter, c, r, cell);
                }
            }
        });
    }
    // At least one column and one row are needed, since the last column and row mark where the
    // lines end.
    if (!line || columns == 0 || rows == 0)
        return;
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    painter.setPen(QColor::fromRgba(static_cast<QRgb>(style()->styleHint(QStyle::SH_Table_GridLineColor, &option, this))));
    QVarLengthArray<int, 64> columnLine(columns);
    for (int c = 0; c < columns; ++c)
        columnLine[c] = columnViewportPosition(c) + columnWidth(c) - 1;
    const int right = columnLine[columns - 1];
    const int bottom = rowTop[rows - 1] + rowSize[rows - 1] - 1;
    // Only the lines that cross the parts to paint.
    for (const QRect& part : region) {
        for (int c = 0; c < columns; ++c) {
            const int x = columnLine[c];
            if (x >= part.left() && x <= part.right())
                painter.drawLine(x, part.top(), x, std::min(part.bottom(), bottom));
        }
        for (int r = 0; r < rows; ++r) {
            const int y = rowTop[r] + rowSize[r] - 1;
            if (y >= part.top() && y <= part.bottom())
                painter.drawLine(part.left(), y, std::min(part.right(), right), y);
        }
    }
}
