#include "map/Unit4.h"

#include "app/Unit1.h"
#include "map/Unit3.h"
#include "map/Unit5.h"
#include "toolkit/Clock.h"
#include "toolkit/Dialogs.h"
#include "toolkit/Forms.h"
#include "toolkit/Guard.h"
#include "toolkit/SysUtils.h"
#include "toolkit/TApplication.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QRegion>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QThread>
#include <QValidator>
#include <numeric>
#include <optional>
#include <utility>

TForm4* Form4 = nullptr;

namespace {

// Grid geometry: every cell is its width or height plus the line after it.
constexpr int GridLineWidth = 1;
constexpr int DefaultColWidth = 26;
constexpr int DefaultRowHeight = 18;
constexpr int FirstColWidth = 35;
constexpr int FirstRowHeight = 22;

constexpr int WholeMapSavePeriod = 100; // ms between two column writes
constexpr int CellWritePause = 50;      // ms after each cell write

const QColor HeaderColour(255, 255, 255);
const QColor HotLight(0, 102, 204); // the system colour of hot-tracked items
const QColor Aqua(0, 255, 255);

const QString ReadMapFirst = QStringLiteral("The map has not been read from KOVA yet.\rPress \"Read Map\" first.");
const QString ReadingNote = QStringLiteral(" (Reading map \"MAP x PWM\"...)");

// Grid column and row of cell index k (column order).
int GridColumnOf(int k) { return k / MapRows + 1; }
int GridRowOf(int k) { return k % MapRows + 1; }

// A save that stopped when the link failed: how much went out.
QString NotSavedCompletely(int sent, int total, const QString& what)
{
    return QStringLiteral("The map was not saved completely: %1 of %2 %3 were sent to KOVA, the other %4 were not.")
        .arg(sent)
        .arg(total)
        .arg(what)
        .arg(total - sent);
}

// The first of these cells (indexes in column order) whose text the device
// would not take as a value, told in the device's numbering as the live panel
// shows it; nothing when every one is a value.
std::optional<QString> RefusedCell(const TStringGrid& grid, const QList<int>& cells)
{
    for (const int k : cells) {
        const QString& text = grid.CellText(GridColumnOf(k), GridRowOf(k));
        if (IsDeviceValue(text))
            continue;
        constexpr int Shown = 40; // a long text is cut for the message
        const QString shown = text.size() > Shown ? text.left(Shown) + QStringLiteral("...") : text;
        return QStringLiteral("Cell [%1,%2] holds \"%3\", which is not a value from 0 to 255.\rNothing was sent to KOVA.")
            .arg(k / MapRows)
            .arg(k % MapRows)
            .arg(shown);
    }
    return std::nullopt;
}

QString SaveButtonCaption(int count) { return QStringLiteral("Save changes (%1)").arg(count); }

bool IsDataCell(const QModelIndex& index) { return index.isValid() && index.row() > 0 && index.column() > 0; }

// The character a key types, as the grid's key handler sees it: Enter,
// Backspace, Escape and Tab are characters; Delete and the movement keys are not.
std::optional<QChar> TypedChar(const QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return QChar(u'\r');
    case Qt::Key_Backspace: return QChar(u'\b');
    case Qt::Key_Escape: return QChar(0x1b);
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return QChar(u'\t');
    case Qt::Key_Delete: return std::nullopt;
    default: break;
    }
    const QString text = event->text();
    if (text.isEmpty() || text.at(0) == QChar(0x7f))
        return std::nullopt;
    return text.at(0);
}

} // namespace

// Keeps only the digits of any text that enters the in-place editor, by
// whatever road: keys, paste, the editor's context menu, a middle click, a
// drop. The text the editor already holds stays as it is, digits or not.
class TDigitsOnly : public QValidator {
public:
    using QValidator::QValidator;
    // The editor's text and the start of its selection (-1 for none) as they now stand.
    void Keep(const QString& text) { kept_ = text; }
    void KeepSelection(int start) { selectionStart_ = start; }

    State validate(QString& input, int& pos) const override
    {
        // A change puts its text just before the cursor, in place of the
        // selection if there was one: the text after the cursor that ends the
        // old text, and the start both texts share before the selection, were
        // there before; what lies between them came in.
        const qsizetype size = input.size();
        qsizetype tail = 0;
        const qsizetype tailRoom = std::min(size - pos, kept_.size());
        while (tail < tailRoom && input.at(size - 1 - tail) == kept_.at(kept_.size() - 1 - tail))
            ++tail;
        qsizetype head = 0;
        qsizetype headRoom = std::min(size, kept_.size()) - tail;
        if (selectionStart_ >= 0)
            headRoom = std::min<qsizetype>(headRoom, selectionStart_);
        while (head < headRoom && input.at(head) == kept_.at(head))
            ++head;
        QString result = input.left(head);
        int cursor = pos;
        for (qsizetype i = head; i < size - tail; ++i) {
            const QChar ch = input.at(i);
            if (ch >= QLatin1Char('0') && ch <= QLatin1Char('9'))
                result.append(ch);
            else if (i < pos)
                --cursor;
        }
        input = result + input.right(tail);
        pos = cursor;
        return Acceptable;
    }

private:
    QString kept_;
    int selectionStart_ = -1;
};

// The map grid's in-place editor, whose text reaches the cell at every change.
class TMapGridDelegate : public QStyledItemDelegate {
public:
    explicit TMapGridDelegate(TForm4* form) : QStyledItemDelegate(form), form_(form) {}

    QLineEdit* Editor() const { return editor_; }

    // Closes the in-place editor, keeping its text.
    void CloseEditor(QWidget* editor)
    {
        emit commitData(editor);
        emit closeEditor(editor, NoHint);
    }

    // The cell under the open in-place editor, or an invalid index.
    QModelIndex EditingCell() const { return editor_ ? QModelIndex(editing_) : QModelIndex(); }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        auto* editor = new QLineEdit(parent);
        editor->setFrame(false);
        auto* digitsOnly = new TDigitsOnly(editor);
        QObject::connect(editor, &QLineEdit::textChanged, digitsOnly, &TDigitsOnly::Keep);
        QObject::connect(editor, &QLineEdit::selectionChanged, digitsOnly,
                         [editor, digitsOnly] { digitsOnly->KeepSelection(editor->selectionStart()); });
        editor->setValidator(digitsOnly);
        editing_ = index;
        editor_ = editor;
        const QPersistentModelIndex cell(index);
        TForm4* form = form_;
        QObject::connect(editor, &QLineEdit::textChanged, form, [form, cell](const QString& text) {
            if (cell.isValid())
                form->SetCell(cell.column(), cell.row(), text);
        });
        return editor;
    }

    void destroyEditor(QWidget* editor, const QModelIndex& index) const override
    {
        if (editor == editor_) {
            editor_ = nullptr;
            editing_ = QPersistentModelIndex();
        }
        QStyledItemDelegate::destroyEditor(editor, index);
    }

    // The cell already holds what the editor shows; only a change made to the
    // cell from elsewhere (a step key) is taken into the editor.
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        auto* line = static_cast<QLineEdit*>(editor);
        const QString text = index.data(Qt::EditRole).toString();
        if (line->text() == text)
            return;
        // The cell's own text is shown as it is; only what the user puts in is filtered.
        const QValidator* digitsOnly = line->validator();
        line->setValidator(nullptr);
        line->setText(text);
        line->setValidator(digitsOnly);
    }

    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        const QString text = static_cast<QLineEdit*>(editor)->text();
        if (index.data(Qt::EditRole).toString() != text)
            model->setData(index, text, Qt::EditRole);
    }

    // The delegate's filter sees the editor's keys before the editor and
    // before the delegate's own handling of Enter, Escape and Tab.
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress && object == editor_
            && form_->EditorKeyPress(editor_, static_cast<QKeyEvent*>(event)))
            return true;
        return QStyledItemDelegate::eventFilter(object, event);
    }

private:
    TForm4* form_;
    mutable QPersistentModelIndex editing_;
    mutable QPointer<QLineEdit> editor_;
};

TForm4::TForm4()
{
    Form4 = this;
    if (Application)
        Application->AdoptForm(this);
    setupUi(this);
    setMenuBar(MainMenu1);
    setCentralWidget(centralwidget);
    // Every cell holds an item from the start.
    StringGrid1->CreateCells();
    Timer1 = new TTimer(this, WholeMapSavePeriod, false);
    Timer1->OnTimer = [this] { Timer1Timer(); };
    ReadWatch = new TTimer(this, 1000, false);
    ReadWatch->OnTimer = [this] { ReadWatchTimer(); };
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    PopupMenu1->addAction(Incr1);
    PopupMenu1->addAction(Decr1);
    PopupMenu1->addSeparator();
    PopupMenu1->addAction(Inc51);
    PopupMenu1->addAction(Dec5Q1);
    delegate_ = new TMapGridDelegate(this);
    StringGrid1->setItemDelegate(delegate_);
    StringGrid1->OnDrawCell = [this](QPainter& painter, int column, int row, const QRect& rect) {
        PaintGridCell(&painter, column, row, rect);
    };

    QFont windowFont = font();
    windowFont.setPixelSize(11);
    setFont(windowFont);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    setAutoFillBackground(true);
    QPalette red = CheckBox2->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    CheckBox2->setPalette(red);
    // The captions are long for their boxes (the learning button's grows with its
    // count): a narrower cut of the font, where there is one.
    QFont narrow = windowFont;
    narrow.setStretch(QFont::SemiCondensed);
    CheckBox2->setFont(narrow);
    Button3->setFont(narrow);
    Button4->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    Button2->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));
    Button1->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    Savechanhes1->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    Saveallmap1->setIcon(style()->standardIcon(QStyle::SP_DialogApplyButton));
    Savetofile1->setIcon(style()->standardIcon(QStyle::SP_DriveHDIcon));
    Loadfromfile1->setIcon(style()->standardIcon(QStyle::SP_DialogOpenButton));

    SetFixedWindowFrame(this);
    SetClientSize(this, 997, 548);
    Guarded([this] { FormCreate(); });
    StringGrid1->installEventFilter(this);
    StringGrid1->viewport()->installEventFilter(this);
    BindControls();
}

TForm4::~TForm4()
{
    if (Form4 == this)
        Form4 = nullptr;
}

void TForm4::BindControls()
{
    Bind(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    Bind(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
    Bind(Button3, &QPushButton::clicked, this, [this] { Button3Click(); });
    Bind(Button4, &QPushButton::clicked, this, [this] { Button4Click(); });
    Bind(CheckBox1, &QCheckBox::toggled, this, [this] { CheckBox1Click(); });
    Bind(CheckBox2, &QCheckBox::toggled, this, [this] { CheckBox2Click(); });
    Bind(Savechanhes1, &QAction::triggered, this, [this] { Savechanhes1Click(); });
    Bind(Saveallmap1, &QAction::triggered, this, [this] { Saveallmap1Click(); });
    Bind(Savetofile1, &QAction::triggered, this, [this] { Savetofile1Click(); });
    Bind(Loadfromfile1, &QAction::triggered, this, [this] { Loadfromfile1Click(); });
    Bind(Setallcellsto2551, &QAction::triggered, this, [this] { Setallcellsto2551Click(); });
    Bind(Setallcellsto01, &QAction::triggered, this, [this] { Setallcellsto01Click(); });
    Bind(Incr1, &QAction::triggered, this, [this] { Incr1Click(); });
    Bind(Decr1, &QAction::triggered, this, [this] { Decr1Click(); });
    Bind(Inc51, &QAction::triggered, this, [this] { Inc51Click(); });
    Bind(Dec5Q1, &QAction::triggered, this, [this] { Dec5Q1Click(); });
    connect(StringGrid1, &QTableWidget::currentCellChanged, this, [this](int row, int column, int, int) {
        if (row > 0 && column > 0)
            Guarded([&] { StringGrid1SelectCell(column, row); });
    });
    connect(StringGrid1, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        Guarded([&] {
            bool handled = false;
            StringGrid1ContextPopup(pos, handled);
            if (!handled)
                PopupMenu1->popup(StringGrid1->viewport()->mapToGlobal(pos));
        });
    });
}

QString TForm4::Cell(int gridColumn, int gridRow) const { return StringGrid1->CellText(gridColumn, gridRow); }

void TForm4::SetCell(int gridColumn, int gridRow, const QString& text)
{
    StringGrid1->item(gridRow, gridColumn)->setText(text);
}

void TForm4::FormCreate()
{
    for (int c = 1; c <= MapColumns; ++c)
        SetCell(c, 0, IntToStr(ColumnPressure(c)));
    for (int r = 1; r <= MapRows; ++r)
        SetCell(0, r, IntToStr(RowSpeed(r)));
    // Header cells are fixed: never selected, edited or made current.
    for (int c = 0; c < StringGrid1->columnCount(); ++c)
        StringGrid1->item(0, c)->setFlags(Qt::NoItemFlags);
    for (int r = 1; r < StringGrid1->rowCount(); ++r)
        StringGrid1->item(r, 0)->setFlags(Qt::NoItemFlags);

    StringGrid1->horizontalHeader()->hide();
    StringGrid1->verticalHeader()->hide();
    for (QHeaderView* header : {StringGrid1->horizontalHeader(), StringGrid1->verticalHeader()}) {
        header->setMinimumSectionSize(1);
        header->setSectionResizeMode(QHeaderView::Fixed);
    }
    StringGrid1->horizontalHeader()->setDefaultSectionSize(DefaultColWidth + GridLineWidth);
    StringGrid1->verticalHeader()->setDefaultSectionSize(DefaultRowHeight + GridLineWidth);
    StringGrid1->setColumnWidth(0, FirstColWidth + GridLineWidth);
    StringGrid1->setRowHeight(0, FirstRowHeight + GridLineWidth);
    QFont gridFont = StringGrid1->font();
    gridFont.setPixelSize(13);
    StringGrid1->setFont(gridFont);
    StringGrid1->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked
                                 | QAbstractItemView::EditKeyPressed);
    // Widgets paint through a back buffer already: the grid is double-buffered.
    StringGrid1->setCurrentCell(1, 1);
}

// ---------------------------------------------------------------------------
// Painting.

void TForm4::PaintGridCell(QPainter* painter, int col, int row, const QRect& rect)
{
    // The in-place editor covers its cell; the grid leaves that cell alone.
    const QModelIndex editing = delegate_->EditingCell();
    if (editing.isValid() && editing.row() == row && editing.column() == col)
        return;
    const QPalette& colours = StringGrid1->palette();
    TGridDrawState state;
    state.Fixed = col == 0 || row == 0;
    TCellCanvas canvas{painter, state.Fixed ? HeaderColour : colours.color(QPalette::Button),
                       colours.color(QPalette::WindowText)};
    if (state.Fixed) {
        painter->fillRect(rect, canvas.Brush);
        painter->setPen(canvas.FontColor);
        StringGrid1->TextOut(*painter, rect, rect.left() + 2, rect.top() + 2, Cell(col, row));
        return;
    }
    const bool current = row == StringGrid1->currentRow() && col == StringGrid1->currentColumn();
    state.Focused = current && StringGrid1->hasFocus();
    state.Selected = current || StringGrid1->item(row, col)->isSelected();
    if (state.Selected && !state.Focused) {
        canvas.Brush = colours.color(QPalette::Highlight);
        canvas.FontColor = colours.color(QPalette::HighlightedText);
    }
    // The grid's own text at the cell's top left is always painted over by the
    // handler, which fills the whole cell; it is not drawn at all.
    Guarded([&] { StringGrid1DrawCell(canvas, col, row, rect, state); });
    if (state.Focused) {
        painter->setPen(QPen(canvas.FontColor, 1, Qt::DotLine));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(rect.adjusted(0, 0, -1, -1));
    }
}

void TForm4::StringGrid1DrawCell(TCellCanvas& Canvas, int ACol, int ARow, const QRect& Rect, TGridDrawState State)
{
    if (State.Fixed)
        return;
    QString text = Cell(ACol, ARow);
    // Text that is no whole number keeps the grid's background, with no band and no limit.
    const std::optional<int> value = CellValue(text);
    if (value && *value > 255) {
        text = QStringLiteral("255");
        SetCell(ACol, ARow, text);
    }
    if (value)
        Canvas.Brush = BandColour(*value);
    if (State.Focused) {
        Canvas.Brush = HotLight;
        Canvas.FontColor = StringGrid1->palette().color(QPalette::HighlightedText);
    }
    // Compared on the grid's side: the live cell comes from the device and may lie at the integer limit.
    if (CheckBox1->isChecked() && ACol - 1 == Form1->LiveColumn && ARow - 1 == Form1->LiveRow) {
        Canvas.Brush = Aqua;
        if (!tracedCells_.contains(QPoint(ACol, ARow)))
            tracedCells_.append(QPoint(ACol, ARow));
    }
    Canvas.Painter->fillRect(Rect, Canvas.Brush);
    Canvas.Painter->setPen(Canvas.FontColor);
    StringGrid1->TextOut(*Canvas.Painter, Rect, Rect.left() + (Rect.width() - StringGrid1->TextWidth(text)) / 2,
                         Rect.top(), text);
}

// ---------------------------------------------------------------------------
// Keys, selection, popup menu.

bool TForm4::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == StringGrid1 && event->type() == QEvent::KeyPress)
        return GridKeyPress(static_cast<QKeyEvent*>(event));
    if (watched == StringGrid1->viewport()) {
        // A right click does not move the selection by itself: the popup handler decides.
        const QEvent::Type type = event->type();
        if ((type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease
             || type == QEvent::MouseButtonDblClick)
            && static_cast<QMouseEvent*>(event)->button() == Qt::RightButton)
            return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

// A key typed while the grid browses (no in-place editor open). A printable
// character opens the editor and goes to it; Enter opens the editor; every
// character passes the key handler.
bool TForm4::GridKeyPress(QKeyEvent* event)
{
    const std::optional<QChar> typed = TypedChar(event);
    if (!typed)
        return false; // movement keys and the like: the grid's own handling
    const QModelIndex current = StringGrid1->currentIndex();
    if (typed->unicode() >= 32) {
        if (!delegate_->Editor() && IsDataCell(current))
            StringGrid1->edit(current);
        if (QLineEdit* editor = delegate_->Editor()) {
            QKeyEvent forwarded(QEvent::KeyPress, event->key(), event->modifiers(), event->text(),
                                event->isAutoRepeat(), ushort(event->count()));
            QCoreApplication::sendEvent(editor, &forwarded);
            return true;
        }
    }
    QChar key = *typed;
    if (!RunKeyPress(key))
        return true;
    if (key == QLatin1Char('\r')) {
        if (QLineEdit* editor = delegate_->Editor())
            delegate_->CloseEditor(editor);
        else if (IsDataCell(current))
            StringGrid1->edit(current);
    }
    return true;
}

// A key typed into the open in-place editor: the key handler first; a digit
// then goes into the editor, Enter closes it keeping its text.
bool TForm4::EditorKeyPress(QLineEdit* editor, QKeyEvent* event)
{
    const std::optional<QChar> typed = TypedChar(event);
    if (!typed)
        return false; // Delete, the arrows and the like work in the editor
    QChar key = *typed;
    if (!RunKeyPress(key) || key.isNull())
        return true;
    if (key == QLatin1Char('\r')) {
        delegate_->CloseEditor(editor);
        return true;
    }
    return false;
}

// Runs the key handler; a failure is shown and ends the handling of the key.
bool TForm4::RunKeyPress(QChar& key)
{
    try {
        StringGrid1KeyPress(key);
        return true;
    } catch (...) {
        ShowCurrentException(std::current_exception());
        return false;
    }
}

void TForm4::StringGrid1KeyPress(QChar& Key)
{
    static const QString accepted = QStringLiteral("\r0123456789eqrw");
    if (!accepted.contains(Key))
        Key = QChar();
    if (const std::optional<MapStep> step = StepOfKey(Key)) {
        StepCurrentCell(*step);
        Key = QLatin1Char('\r');
    }
    CountChangedCells();
    RefreshGraphIfShown(StringGrid1->currentColumn(), StringGrid1->currentRow());
}

void TForm4::StepCurrentCell(MapStep step)
{
    const int col = StringGrid1->currentColumn();
    const int row = StringGrid1->currentRow();
    if (col < 1 || row < 1)
        return;
    const int value = StrToInt(Cell(col, row));
    if (const std::optional<int> stepped = StepValue(step, value))
        SetCell(col, row, IntToStr(*stepped));
}

void TForm4::RefreshGraphIfShown(int gridColumn, int gridRow)
{
    if (Form3 && Form3->isVisible())
        Form3->RefreshGraph(gridColumn, gridRow);
}

void TForm4::StringGrid1SelectCell(int ACol, int ARow)
{
    CountChangedCells();
    RefreshGraphIfShown(ACol, ARow);
}

void TForm4::StringGrid1ContextPopup(const QPoint& MousePos, bool& Handled)
{
    const QModelIndex clicked = StringGrid1->indexAt(MousePos);
    if (!IsDataCell(clicked)) {
        Handled = true;
        return;
    }
    if (StringGrid1->currentRow() != clicked.row())
        StringGrid1->setCurrentCell(clicked.row(), StringGrid1->currentColumn());
    if (StringGrid1->currentColumn() != clicked.column())
        StringGrid1->setCurrentCell(clicked.row(), clicked.column());
}

// A popup item: its step on the current cell, then the recount (the graph is not refreshed).
void TForm4::PopupStep(MapStep step)
{
    StepCurrentCell(step);
    CountChangedCells();
}

void TForm4::Incr1Click() { PopupStep(MapStep::Inc1); }

void TForm4::Decr1Click() { PopupStep(MapStep::Dec1); }

void TForm4::Inc51Click() { PopupStep(MapStep::Inc5); }

void TForm4::Dec5Q1Click() { PopupStep(MapStep::Dec5); }

void TForm4::SetAllCells(const QString& text)
{
    for (int c = 1; c <= MapColumns; ++c)
        for (int r = 1; r <= MapRows; ++r)
            SetCell(c, r, text);
    CountChangedCells();
}

void TForm4::Setallcellsto2551Click() { SetAllCells(QStringLiteral("255")); }

void TForm4::Setallcellsto01Click() { SetAllCells(QStringLiteral("0")); }

void TForm4::CheckBox1Click()
{
    if (!CheckBox1->isChecked())
        StringGrid1->viewport()->repaint();
}

void TForm4::closeEvent(QCloseEvent* event)
{
    // A disabled window (the whole-map save runs) takes no input, its close box included.
    if (!isEnabled()) {
        event->ignore();
        return;
    }
    Guarded([this] { FormClose(); });
    QMainWindow::closeEvent(event);
}

void TForm4::FormClose()
{
    CheckBox1->setChecked(false);
    CheckBox2->setChecked(false);
    Form1->Gpaph1->setEnabled(false);
    Form1->ToolButton3->setEnabled(false);
    Form3->close();
    Form5->close();
}

// ---------------------------------------------------------------------------
// Reading and writing the table.

bool TForm4::SnapshotComplete() const { return Form1->MapSnapshot.size() == MapCells; }

void TForm4::CountChangedCells()
{
    // Without a complete device copy there is nothing to count against.
    ChangedCount = 0;
    if (SnapshotComplete()) {
        const QStringList& snapshot = Form1->MapSnapshot;
        int k = 0;
        for (int c = 1; c <= MapColumns; ++c)
            for (int r = 1; r <= MapRows; ++r, ++k)
                if (StringGrid1->CellText(c, r) != snapshot[k])
                    ++ChangedCount;
    }
    Button1->setText(SaveButtonCaption(ChangedCount));
    Button1->setEnabled(ChangedCount != 0);
}

void TForm4::Button2Click() { StartMapRead(true); }

void TForm4::StartMapRead(bool fromEditor)
{
    if (fromEditor) {
        setWindowTitle(Form1->MapCaption + ReadingNote);
        Button2->setEnabled(false);
    } else {
        Form1->setWindowTitle(Form1->MainCaption + ReadingNote);
    }
    Form1->MapSnapshot.clear();
    MapReading = true;
    ReadReplyTime = Clock::Now();
    ReadWatch->setEnabled(true);
    Form1->Send("f~");
}

void TForm4::ColumnReplyArrived() { ReadReplyTime = Clock::Now(); }

void TForm4::MapReadComplete()
{
    MapReading = false;
    ReadWatch->setEnabled(false);
}

void TForm4::ReadWatchTimer()
{
    if (Clock::Now() - ReadReplyTime < ReadWatchLimit)
        return;
    // The device stopped answering halfway: the read ends, and can be tried again.
    MapReadComplete();
    if (Form1->windowTitle() == Form1->MainCaption + ReadingNote)
        Form1->setWindowTitle(Form1->MainCaption);
    if (windowTitle() == Form1->MapCaption + ReadingNote)
        setWindowTitle(Form1->MapCaption);
    Button2->setEnabled(true);
    Dialogs().ShowMessage(QStringLiteral("The map was not read completely from KOVA.\rPress \"Read Map\" to read it again."));
}

void TForm4::Button1Click()
{
    Form1->Timer1->setEnabled(false);
    Form1->Timer2->setEnabled(false);
    const bool complete = SnapshotComplete();
    QString failure;
    if (complete && Form1->CommPortDriver1->IsPortOpen())
        failure = SaveChangedCells();
    Button1->setText(SaveButtonCaption(ChangedCount));
    Form1->RestartLinkTimers();
    if (!complete)
        Dialogs().ShowMessage(ReadMapFirst);
    else if (!failure.isEmpty())
        Dialogs().ShowMessage(failure);
}

// Writes every cell that differs from MapSnapshot, in column order; what
// cannot go out whole is told in the text returned (empty when all went out).
QString TForm4::SaveChangedCells()
{
    QStringList& snapshot = Form1->MapSnapshot;
    QList<int> changed;
    for (int k = 0; k < MapCells; ++k)
        if (Cell(GridColumnOf(k), GridRowOf(k)) != snapshot[k])
            changed.append(k);
    if (const std::optional<QString> refused = RefusedCell(*StringGrid1, changed))
        return *refused;
    int sent = 0;
    for (const int k : changed) {
        const int c = GridColumnOf(k), r = GridRowOf(k);
        const QString text = Cell(c, r);
        if (!Form1->Send("a" + IntToStr(c - 1).toLatin1() + "," + IntToStr(r - 1).toLatin1() + "," + text.toLatin1()
                         + "~")) {
            // The cells not sent stay counted as changed.
            CountChangedCells();
            return NotSavedCompletely(sent, int(changed.size()), QStringLiteral("changed cells"));
        }
        snapshot[k] = text;
        --ChangedCount;
        ++sent;
        // The device takes no next cell before this pause; the user interface waits with it.
        QThread::msleep(CellWritePause);
    }
    return {};
}

void TForm4::Savechanhes1Click() { Button1Click(); }

// Sends column SaveColumn; MapSnapshot takes its texts once it went out.
// A column that does not go out ends the save there.
bool TForm4::SendSaveColumn()
{
    const int n = SaveColumn;
    QStringList texts;
    QByteArray message = "s" + IntToStr(n).toLatin1();
    for (int r = 1; r <= MapRows; ++r) {
        texts.append(Cell(n, r));
        message += "," + texts.last().toLatin1();
    }
    message += "~";
    if (!Form1->Send(message)) {
        EndWholeMapSave();
        Dialogs().ShowMessage(NotSavedCompletely(n - 1, MapColumns, QStringLiteral("columns")));
        return false;
    }
    for (int r = 1; r <= MapRows; ++r)
        Form1->MapSnapshot[MapCellIndex(n - 1, r - 1)] = texts.at(r - 1);
    ++SaveColumn;
    return true;
}

void TForm4::Saveallmap1Click()
{
    setWindowTitle(Form1->MapCaption + QStringLiteral(" (Saving map \"MAP x PWM\"...)"));
    Form1->setEnabled(false);
    setEnabled(false);
    Form1->Timer1->setEnabled(false);
    Form1->Timer2->setEnabled(false);
    if (!SnapshotComplete()) {
        EndWholeMapSave();
        Dialogs().ShowMessage(ReadMapFirst);
        return;
    }
    if (!Form1->CommPortDriver1->IsPortOpen()) {
        EndWholeMapSave();
        return;
    }
    QList<int> all(MapCells);
    std::iota(all.begin(), all.end(), 0);
    if (const std::optional<QString> refused = RefusedCell(*StringGrid1, all)) {
        EndWholeMapSave();
        Dialogs().ShowMessage(*refused);
        return;
    }
    SaveColumn = 1;
    if (SendSaveColumn())
        Timer1->setEnabled(true);
}

void TForm4::Timer1Timer()
{
    if (SaveColumn >= 1 && SaveColumn <= MapColumns && !SendSaveColumn())
        return;
    if (SaveColumn == MapColumns + 1)
        EndWholeMapSave();
}

void TForm4::EndWholeMapSave()
{
    Timer1->setEnabled(false);
    Form1->RestartLinkTimers();
    Form1->EnableUnlessUpdating();
    setEnabled(true);
    setWindowTitle(Form1->MapCaption);
    CountChangedCells();
}

// ---------------------------------------------------------------------------
// Tracing and learning from live data.

void TForm4::ResetLearning()
{
    Form5->ClearCells();
    Form1->RewrittenCount = 0;
    Button3->setText(QStringLiteral("clear cells info"));
    Form1->RewriteCounter.fill(1);
}

void TForm4::CheckBox2Click()
{
    if (!CheckBox2->isChecked()) {
        StringGrid1->viewport()->repaint();
        Form5->close();
        return;
    }
    Form5->ClearCells();
    Form5->show();
    CheckBox1->setChecked(true);
    ResetLearning();
}

void TForm4::Button3Click() { ResetLearning(); }

void TForm4::TraceAndLearnStep()
{
    if (!isVisible())
        return;
    if (CheckBox1->isChecked())
        RepaintTrace();
    if (CheckBox2->isChecked())
        LearnStep();
}

// Moves the aqua highlight at once: the cells painted aqua before and the new
// live cell are painted again, which leaves the grid as a whole repaint would.
void TForm4::RepaintTrace()
{
    QRegion region;
    auto add = [&](int gridColumn, int gridRow) {
        region += StringGrid1->visualRect(StringGrid1->model()->index(gridRow, gridColumn));
    };
    for (const QPoint& cell : std::exchange(tracedCells_, {}))
        add(cell.x(), cell.y());
    if (IsMapCell(Form1->LiveColumn, Form1->LiveRow))
        add(Form1->LiveColumn + 1, Form1->LiveRow + 1);
    if (!region.isEmpty())
        StringGrid1->viewport()->repaint(region);
}

void TForm4::LearnStep()
{
    const int col = Form1->LiveColumn;
    const int row = Form1->LiveRow;
    // A live position outside the table takes no sample.
    if (!IsMapCell(col, row))
        return;
    const int key = Form1->LiveCellKey;
    if (key < 1 || key > MapCells)
        return;
    int& counter = Form1->RewriteCounter[key - 1];
    if (counter >= LearnSamples + 1 || counter < 1)
        return;
    auto& samples = Form1->RewriteSamples[key - 1];
    samples[counter - 1] = Form1->LiveOutPwm;
    ++counter;
    Form5->SetCell(col, row, IntToStr(counter));
    if (Form5->isVisible())
        Form5->StringGrid1->viewport()->repaint();
    if (counter == LearnSamples + 1) {
        SetCell(col + 1, row + 1, IntToStr(LearnedMean(samples.data())));
        ++Form1->RewrittenCount;
        Button3->setText(QStringLiteral("clear cells info (%1)").arg(Form1->RewrittenCount));
        CountChangedCells();
    }
}
