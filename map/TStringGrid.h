#pragma once
// A string grid: a table of text cells that its window paints cell by cell.
// The view paints the cells itself, one call of OnDrawCell each, with the
// lines between them; it does not go through the item delegate's painting,
// which costs a style and an option set-up per cell. The in-place editor is
// the item delegate's, as in any QTableWidget.
#include <QHash>
#include <QImage>
#include <QTableWidget>
#include <functional>

// A cell of the grid: its text, read without a copy.
class TStringGridItem : public QTableWidgetItem {
public:
    TStringGridItem() = default;
    const QString& Text() const { return text_; }
    QVariant data(int role) const override;
    void setData(int role, const QVariant& value) override;
    QTableWidgetItem* clone() const override { return new TStringGridItem(*this); }

private:
    QString text_;
};

class TStringGrid : public QTableWidget {
    Q_OBJECT
public:
    explicit TStringGrid(QWidget* parent = nullptr);

    // Gives every cell its item (each a TStringGridItem).
    void CreateCells();
    // The text of cell [column, row].
    const QString& CellText(int column, int row) const
    {
        return static_cast<const TStringGridItem*>(item(row, column))->Text();
    }

    // Paints cell [column, row] into its rectangle (without the line after it).
    std::function<void(QPainter& painter, int column, int row, const QRect& rect)> OnDrawCell;

    // Writes text in the grid's font and the painter's pen colour with its top
    // left at x, y, clipped to the cell. Cells hold few different texts: the
    // part of a text that its cell shows is drawn once into an image of the
    // cell's size, which later cells copy; the whole of a text wider than its
    // cell is never kept.
    void TextOut(QPainter& painter, const QRect& cell, int x, int y, const QString& text);
    int TextWidth(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // Names a text in the caches: a short text by itself, a long one by its
    // length and two hashes of it, so that the cache never holds a long text.
    struct TextKey {
        QString Short;
        qsizetype Length = 0;
        size_t Digest[2] = {0, 0};
        bool operator==(const TextKey& other) const
        {
            return Length == other.Length && Digest[0] == other.Digest[0] && Digest[1] == other.Digest[1]
                && Short == other.Short;
        }
        friend size_t qHash(const TextKey& key, size_t seed = 0) { return qHashMulti(seed, key.Short, key.Length, key.Digest[0], key.Digest[1]); }
    };
    // A text as drawn into one cell: its offset from the cell's top left and the cell's size.
    struct DrawnKey {
        TextKey Text;
        QRgb Colour;
        QPoint Offset;
        QSize Size;
        bool operator==(const DrawnKey& other) const
        {
            return Colour == other.Colour && Offset == other.Offset && Size == other.Size && Text == other.Text;
        }
        friend size_t qHash(const DrawnKey& key, size_t seed)
        {
            return qHashMulti(seed, qHash(key.Text, seed), key.Colour, key.Offset.x(), key.Offset.y(), key.Size.width(), key.Size.height());
        }
    };

    static TextKey KeyOf(const QString& text);
    int TextWidth(const QString& text, const TextKey& key);
    const QImage& Drawn(const DrawnKey& key, const QString& text);
    void ClearTextCache();

    // The kept images and widths take at most 4 MB together, counted with their keys.
    QHash<DrawnKey, QImage> drawn_;
    QHash<TextKey, int> widths_;
    qsizetype drawnBytes_ = 0;
    qsizetype widthBytes_ = 0;
};
