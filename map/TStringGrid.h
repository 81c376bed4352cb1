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
    // left at x, y, clipped to the cell. Cells hold few different texts, so
    // each is drawn once into an image that later cells copy.
    void TextOut(QPainter& painter, const QRect& cell, int x, int y, const QString& text);
    int TextWidth(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    const QImage& Drawn(const QString& text, QRgb colour);

    QHash<QRgb, QHash<QString, QImage>> drawn_;
    QHash<QString, int> widths_;
};
