#include "app/Images.h"

#include <QApplication>
#include <QStyle>

QIcon MainImage(int index)
{
    static const QStyle::StandardPixmap images[] = {
        QStyle::SP_FileDialogDetailedView, // 0 the PWM map
        QStyle::SP_FileIcon,               // 1
        QStyle::SP_FileDialogContentsView, // 2 graph
        QStyle::SP_FileDialogInfoView,     // 3 main options
        QStyle::SP_DriveHDIcon,            // 4 save to the device
        QStyle::SP_DialogSaveButton,       // 5 save everything
        QStyle::SP_DirIcon,                // 6
        QStyle::SP_ArrowUp,                // 7 upload
        QStyle::SP_ArrowDown,              // 8 download
        QStyle::SP_FileIcon,               // 9
        QStyle::SP_MediaVolume,            // 10 analog inputs
        QStyle::SP_MediaSeekForward,       // 11 pulse inputs
        QStyle::SP_ComputerIcon,           // 12 inputs
    };
    if (index < 0 || index >= int(std::size(images)))
        return {};
    return QApplication::style()->standardIcon(images[index]);
}
