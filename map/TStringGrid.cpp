#include "map/TStringGrid.h"

#include "toolkit/Guard.h"

#include <QPaintEvent>
#include <QPainter>
#include <QStyleOptionViewItem>

namespace {
constexpr qsizetype MaxDrawnTexts = 4096;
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
        if (text == text_)
            return;
        text_ = std::move(text);
        // The base keeps a copy too and tells the view of the change.
        QTableWidgetItem::setData(Qt::DisplayRole, text_);
        return;
    }
    QTableWidgetItem::setData(role, value);
}

TStringGrid::TStringGrid(QWidget* parent) : QTableWidget(parent) { setItemPrototype(new TStringGridItem); }

void TStringGrid::CreateCells()
{
    for (int c = 0; c < columnCount(); ++c)
        for (int r = 0; r < rowCount(); ++r)
            if (!item(r, c))
                setItem(r, c, new TStringGridItem);
}

int TStringGrid::TextWidth(const QString& text)
{
    auto found = widths_.constFind(text);
    if (found != widths_.cend())
        return *found;
    if (widths_.size() >= MaxDrawnTexts)
        widths_.clear();
    return *widths_.insert(text, fontMetrics().horizontalAdvance(text));
}

const QImage& TStringGrid::Drawn(const QString& text, QRgb colour)
{
    QHash<QString, QImage>& images = drawn_[colour];
    auto found = images.constFind(text);
    if (found != images.cend())
        return *found;
    if (images.size() >= MaxDrawnTexts)
        images.clear();
    const QFontMetrics metrics = fontMetrics();
    const qreal ratio = devicePixelRatioF();
    // Room for glyphs that reach past their advance.
    const QSize size(TextWidth(text) + metrics.averageCharWidth(), metrics.height());
    QImage image((QSizeF(size) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setFont(font());
    painter.setPen(QColor::fromRgba(colour));
    painter.drawText(0, metrics.ascent(), text);
    painter.end();
    return *images.insert(text, image);
}

void TStringGrid::TextOut(QPainter& painter, const QRect& cell, int x, int y, const QString& text)
{
    if (text.isEmpty())
        return;
    const QImage& image = Drawn(text, painter.pen().color().rgba());
    const QSizeF size = image.deviceIndependentSize();
    if (x >= cell.left() && x + size.width() <= cell.right() + 1 && y + size.height() <= cell.bottom() + 1) {
        painter.drawImage(QPoint(x, y), image);
        return;
    }
    painter.save();
    painter.setClipRect(cell);
    painter.drawImage(QPoint(x, y), image);
    painter.restore();
}

void TStringGrid::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange) {
        drawn_.clear();
        widths_.clear();
    }
    QTableWidget::changeEvent(event);
}

void TStringGrid::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    const QRect dirty = event->rect();
    const int line = showGrid() ? 1 : 0;
    const int columns = columnCount();
    const int rows = rowCount();
    if (OnDrawCell) {
        Guarded([&] {
            for (int c = 0; c < columns; ++c) {
                const int x = columnViewportPosition(c);
                const int width = columnWidth(c);
                if (x + width <= dirty.left() || x > dirty.right())
                    continue;
                for (int r = 0; r < rows; ++r) {
                    const QRect cell(x, rowViewportPosition(r), width - line, rowHeight(r) - line);
                    if (cell.intersects(dirty))
                        OnDrawCell(painter, c, r, cell);
                }
            }
        });
    }
    if (!line || columns == 0 || rows == 0)
        return;
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    painter.setPen(QColor::fromRgba(static_cast<QRgb>(style()->styleHint(QStyle::SH_Table_GridLineColor, &option, this))));
    const int right = columnViewportPosition(columns - 1) + columnWidth(columns - 1) - 1;
    const int bottom = rowViewportPosition(rows - 1) + rowHeight(rows - 1) - 1;
    for (int c = 0; c < columns; ++c) {
        const int x = columnViewportPosition(c) + columnWidth(c) - 1;
        painter.drawLine(x, 0, x, bottom);
    }
    for (int r = 0; r < rows; ++r) {
        const int y = rowViewportPosition(r) + rowHeight(r) - 1;
        painter.drawLine(0, y, right, y);
    }
}
