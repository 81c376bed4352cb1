#include "app/Unit1.h"

#include "link/PortList.h"
#include "link/ReplyCutter.h"
#include "link/ReplyTable.h"
#include "toolkit/Forms.h"
#include "toolkit/Guard.h"
#include "toolkit/SysUtils.h"
#include "toolkit/TApplication.h"

#include <QCloseEvent>

TForm1* Form1 = nullptr;

TForm1::TForm1()
    : RewriteSamples(875),
      CommPortDriver1(new TCommPortDriver(this)),
      Timer1(new TTimer(this, 2000, false)),
      Timer2(new TTimer(this, 1000, false)),
      second_disable(new TTimer(this, 1000, false))
{
    Form1 = this;
    if (Application)
        Application->AdoptForm(this);
    setupUi(this);
    setMenuBar(MainMenu1);
    SetFixedWindowFrame(this, /*minimiseBox=*/true);
    StatusBar1->AddPanel(80, Qt::AlignCenter);
    StatusBar1->AddPanel(0);
    StatusBar1->SetPanelText(0, QStringLiteral("Disconected"));
    MPM1->menuAction()->setEnabled(false);
    Graph1->menuAction()->setEnabled(false);
    Corrections1->menuAction()->setEnabled(false);
    PopupMenu1 = new QMenu(this);
    N1 = PopupMenu1->addAction(QStringLiteral("..."));
    N1->setObjectName(QStringLiteral("N1"));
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
    ComboBox1->setCurrentIndex(int(ports.size()) - 1);
}

void TForm1::SetClientHeight(int height)
{
    SetClientSize(this, 306, height);
    StatusBar1->setGeometry(0, height - StatusBar1->height(), 306, StatusBar1->height());
}

void TForm1::closeEvent(QCloseEvent* event)
{
    // Closing the main window ends the program, whatever else is open.
    event->accept();
    QCoreApplication::quit();
}

void TForm1::Send(const QByteArray& command) { CommPortDriver1->SendText(command); }

void TForm1::CommPortDriver1ReceiveData(const QByteArray& data)
{
    ReplyBuffer.append(data);
    CutReplies(ReplyBuffer, [this](char kind, const QByteArray& payload) {
        if (const ReplyHandler handler = FindReplyHandler(kind))
            (this->*handler)(payload);
    });
}
