#include "toolkit/TStatusBar.h"

#include "toolkit/Exceptions.h"

#include <QHBoxLayout>

TStatusBar::TStatusBar(QWidget* parent) : QWidget(parent)
{
    setAutoFillBackground(true);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 1, 0, 0);
    layout->setSpacing(2);
}

void TStatusBar::AddPanel(int width, Qt::Alignment alignment)
{
    auto* panel = new QLabel(this);
    panel->setTextFormat(Qt::PlainText); // device texts are shown as they came
    panel->setIndent(0);
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Sunken);
    panel->setAlignment(alignment);
    if (width > 0)
        panel->setFixedWidth(width);
    static_cast<QHBoxLayout*>(layout())->addWidget(panel, width > 0 ? 0 : 1);
    panels_.append(panel);
}

QString TStatusBar::PanelText(int index) const
{
    if (index < 0 || index >= panels_.size())
        throw EListError(index);
    return panels_[index]->text();
}

void TStatusBar::SetPanelText(int index, const QString& text)
{
    if (index < 0 || index >= panels_.size())
        throw EListError(index);
    QLabel* panel = panels_[index];
    panel->setText(text);
    if (panel->minimumWidth() == panel->maximumWidth())
        FitFont(panel);
}

void TStatusBar::FitFont(QLabel* panel) const
{
    // A panel of fixed width shows its whole text: the bar's font, made
    // smaller as far as the text needs and a small font allows.
    QFont font = this->font();
    const int room = panel->width() - 2 * panel->frameWidth() - 2;
    for (int step = 0; step < 8 && QFontMetrics(font).horizontalAdvance(panel->text()) > room; ++step) {
        if (font.pointSizeF() > 0)
            font.setPointSizeF(font.pointSizeF() - 0.5);
        else
            font.setPixelSize(font.pixelSize() - 1);
    }
    panel->setFont(font);
}
