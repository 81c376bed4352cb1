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
    panels_[index]->setText(text);
}
