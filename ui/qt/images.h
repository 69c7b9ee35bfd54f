// The program's images: the button images and the icon built into the program from
// resources/images, and picture files given by path. GUI thread.
#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>
#include <string>

namespace velmora::ui::qt {

// The file of image `name`: a path of an existing file as given (absolute, or relative to the
// working folder when it names a folder), else the built-in image of that name, a path under
// resources/images with or without ".svg"/".png", in any letter case ("print", "Pause",
// "calibration/step.png"). Empty when there is none.
QString ImageFile(const std::string& name);

// The image as an icon (buttons, the window icon); a null icon when there is none.
QIcon LoadIcon(const std::string& name);

// The image at its own size (pictures); a null pixmap when there is none.
QPixmap LoadPicture(const std::string& name);

}  // namespace velmora::ui::qt
