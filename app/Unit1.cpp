/*
 * The main window is built here: its widgets, status bar, icons, live-panel look and control
 * bindings are set up in turn, then the component events are wired and FormCreate fills the port
 * list. Closing is refused while the window is disabled or an update runs, and otherwise ends the
 * program. Each receive event appends to ReplyBuffer, cuts out the complete replies and hands each
 * to the handler found for its kind. Live-data texts queued during the event are shown once it
 * ends, through a scope guard, or before any other reply's handler runs.
 */
#include "app/Unit1.h"

#include "app/Images.h"
#include "link/PortList.h"
#include "link/ReplyCutter.h"
#include "link/ReplyTable.h"
#include "toolkit/Dialogs.h"
#include "toolkit/Forms.h"
#include "toolkit/Guard.h"
#include "toolkit/Random.h"
#include "toolkit/SysUtils.h"
#include "toolkit/TApplication.h"

#include <QCloseEvent>
#include <QScopeGuard>
#include <QStyle>

// Set by the constructor and cleared by the destructor only while it still points at the window
// being destroyed.
TForm1* Form1 = nullptr;

const QString NameAlphabet = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789");

// RewriteSamples starts as 875 zero-filled rows of 255 ints; the three timers are made disabled,
// with periods of 2000, 1000 and 1000 ms.
TForm1::TForm1()
    : RewriteSamples(875),
      CommPortDriver1(new TCommPortDriver(this)),
      Timer1(new TTimer(this, 2000, false)),
      Timer2(new TTimer(this, 1000, false)),
      second_disable(new TTimer(this, 1000, false))
{
    Form1 = this;
    // Without an application object the window is created but not adopted.
    if (Application)
        Application->AdoptForm(this);
    setupUi(this);
    setMenuBar(MainMenu1);
    SetFixedWindowFrame(this, /*minimiseBox=*/true);
    // Panel 0, 80 wide and centred, carries the link state; panel 1 takes the rest and the
    // firmware text.
    StatusBar1->AddPanel(80, Qt::AlignCenter);
    StatusBar1->AddPanel(0);
    StatusBar1->SetPanelText(0, QStringLiteral("Disconected"));
    // The menus stay off until a greeting with a recent enough firmware turns them on.
    SetMenusEnabled(false);
    PopupMenu1 = new QMenu(this);
    N1 = PopupMenu1->addAction(QStringLiteral("..."));
    N1->setObjectName(QStringLiteral("N1"));
    SetUpImages();
    SetUpLivePanel();
    move(745, 287);
    BindControls();
    CommPortDriver1->OnReceiveData = [this](const QByteArray& data) { CommPortDriver1ReceiveData(data); };
    Timer1->OnTimer = [this] { Timer1Timer(); };
    Timer2->OnTimer = [this] { Timer2Timer(); };
    second_disable->OnTimer = [this] { second_disableTimer(); };
    // A failing creation handler is shown; the window is still created.
    Guarded([this] { FormCreate(); });
}

TForm1::~TForm1()
{
    CommPortDriver1->ClosePort();
    if (Form1 == this)
        Form1 = nullptr;
}

void TForm1::SetUpImages()
{
    // Each action is paired with an index into MainImage, so menu entries and tool buttons with
    // the same index share a picture; ToolButton1 and Options1 both use 3.
    const std::pair<QAction*, int> entries[] = {{Options1, 3}, {I1, 10}, {M1, 10}, {R1, 11}, {T3, 11}, {A1, 10},
                                                {A2, 10}, {S2, 11}, {S3, 8}, {U1, 7}, {MAPxPWM1, 0}, {Gpaph1, 2}};
    for (const auto& [entry, index] : entries)
        entry->setIcon(MainImage(index));
    S1->setIcon(MainImage(12));
    ToolButton1->setIcon(MainImage(3));
    ToolButton2->setIcon(MainImage(0));
    ToolButton3->setIcon(MainImage(2));
    SpeedButton1->setIcon(style()->standardIcon(QStyle::SP_DialogResetButton));
}

void TForm1::SetUpLivePanel()
{
    QFont captionFont = GroupBox2->font();
    captionFont.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"),
                             QStringLiteral("Liberation Sans"), QStringLiteral("Arial"),
                             QStringLiteral("DejaVu Sans Condensed")});
    captionFont.setPixelSize(16);
    QFont valueFont = captionFont;
    valueFont.setBold(true);
    const QColor activeTitle(153, 180, 209);
    // Taken from the active highlight colour, so Label9 and Label11 follow the platform palette.
    const QColor selection = palette().color(QPalette::Active, QPalette::Highlight);
    const std::pair<QLabel*, QColor> values[] = {
        {Label5, QColor(192, 220, 192)}, {Label2, QColor(166, 202, 240)}, {Label25, QColor(255, 255, 0)},
        {Label7, activeTitle},           {Label16, activeTitle},          {Label27, activeTitle},
        {Label13, activeTitle},          {Label9, selection},             {Label11, selection}};
    for (const auto& [label, colour] : values) {
        label->setFont(valueFont);
        QPalette p = label->palette();
        p.setColor(QPalette::Window, colour);
        label->setPalette(p);
        // Without auto-fill the window colour set in the palette would not be painted behind the
        // text.
        label->setAutoFillBackground(true);
    }
    for (QLabel* caption : {Label4, Label1, Label24, Label6, Label15, Label26, Label12, Label8, Label10})
        caption->setFont(captionFont);
}

void TForm1::BindControls()
{
    Bind(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    Bind(Options1, &QAction::triggered, this, [this] { Options1Click(); });
    Bind(I1, &QAction::triggered, this, [this] { I1Click(); });
    Bind(M1, &QAction::triggered, this, [this] { M1Click(); });
    Bind(R1, &QAction::triggered, this, [this] { R1Click(); });
    Bind(T3, &QAction::triggered, this, [this] { T3Click(); });
    Bind(A1, &QAction::triggered, this, [this] { A1Click(); });
    Bind(N2, &QAction::triggered, this, [this] { N2Click(); });
    Bind(S3, &QAction::triggered, this, [this] { S3Click(); });
    Bind(U1, &QAction::triggered, this, [this] { U1Click(); });
    Bind(MAPxPWM1, &QAction::triggered, this, [this] { MAPxPWM1Click(); });
    Bind(Gpaph1, &QAction::triggered, this, [this] { Gpaph1Click(); });
    Bind(ToolButton1, &QToolButton::clicked, this, [this] { ToolButton1Click(); });
    Bind(ToolButton2, &QToolButton::clicked, this, [this] { ToolButton2Click(); });
    Bind(ToolButton3, &QToolButton::clicked, this, [this] { ToolButton3Click(); });
    Bind(SpeedButton1, &QToolButton::clicked, this, [this] { SpeedButton1Click(); });
    Bind(N1, &QAction::triggered, this, [this] { N1Click(); });
    connect(SpeedButton1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { PopupMenu1->popup(SpeedButton1->mapToGlobal(pos)); });
}

void TForm1::FormCreate()
{
    RequiredFirmwareVersion = 1.5;
    MapSnapshot.clear();
    MainCaption = QStringLiteral("KOVA Writer ") + FloatToStrDot(RequiredFirmwareVersion);
    MapCaption = QStringLiteral("Main PWM map");
    setWindowTitle(MainCaption);
    SetClientHeight(200);

    ComboBox1->clear();
    const QStringList ports = SortedPortNames(EnumerateSerialPorts());
    ComboBox1->addItems(ports);
    // The last port of the sorted list is chosen; with no ports the index is -1 and nothing is
    // selected.
    ComboBox1->setCurrentIndex(int(ports.size()) - 1);
}

void TForm1::SetClientHeight(int height)
{
    // The client width is always 306; only the height changes.
    SetClientSize(this, 306, height);
    // The status bar keeps to the bottom of the client area, over whatever lies there.
    StatusBar1->setGeometry(0, height - StatusBar1->height(), 306, StatusBar1->height());
    // Raised so that widgets laid out under the bottom edge cannot cover it.
    StatusBar1->raise();
}

void TForm1::closeEvent(QCloseEvent* event)
{
    // A disabled window takes no input, its close box included: a transfer,
    // a whole-map save or an update is under way.
    if (!isEnabled() || UpdateUnderWay) {
        event->ignore();
        return;
    }
    // Closing the main window ends the program, whatever else is open.
    event->accept();
    // Needed because the application does not quit when its last window closes.
    QCoreApplication::quit();
}

QString TForm1::RandomName(int len) const
{
    if (len <= 0)
        return {};
    // Len 5 gives 5 characters; any len above 62, such as 70, gives 61. Since the count never
    // exceeds the alphabet, the loop below always ends.
    const qsizetype count = len > NameAlphabet.size() ? NameAlphabet.size() - 1 : len;
    QString name;
    while (name.size() < count) {
        // Draws are uniform over all 62 characters; a repeat is dropped and drawn again, so the
        // characters come out distinct.
        const QChar c = NameAlphabet.at(ProgramRandom().bounded(int(NameAlphabet.size())));
        if (!name.contains(c))
            name.append(c);
    }
    return name;
}

bool TForm1::Send(const QByteArray& command) { return CommPortDriver1->SendText(command); }

void TForm1::CommPortDriver1ReceiveData(const QByteArray& data)
{
    ReplyBuffer.append(data);
    // Decremented by the guard below, so the count returns to its level even when cutting or a
    // handler throws.
    ++receiveDepth_;
    // The live panel shows its last texts when the event ends, whether or not a handler failed.
    const auto showLiveData = qScopeGuard([this] {
        --receiveDepth_;
        ShowPendingLiveData();
    });
    // Only complete replies are taken from ReplyBuffer; a partial tail stays there for the next
    // receive event. A kind without a handler is passed over.
    CutReplies(ReplyBuffer, [this](char kind, const QByteArray& payload) {
        if (const ReplyHandler handler = FindReplyHandler(kind)) {
            // Other handlers may open a box or a window: the panel is up to date first.
            if (kind != 'r')
                ShowPendingLiveData();
            const TReplyScope scope;
            try {
                (this->*handler)(payload);
                // Counts only handlers that ran to their end; a thrown reply is not counted.
                ++RepliesHandled;
            } catch (...) {
                // A failed reply ends only its own handling: its error is shown
                // (unless a reply's error box is open already), and the replies
                // complete behind it are handled in this same event.
                ShowPendingLiveData();
                ShowCurrentException(std::current_exception());
            }
        }
    });
}
