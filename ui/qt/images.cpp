/*
 * Finds the file behind an image name and loads it as an icon or as a pixmap. Both loaders share
 * one lookup and hand back a null object when it finds nothing.
 */
#include "ui/qt/images.h"

#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

namespace velmora::ui::qt {

QString ImageFile(const std::string& name) {
  if (name.empty()) return {};
  const QString given = QString::fromStdString(name);
  if (given.contains('/')) {
    const QFileInfo file(given);
    if (file.isFile()) return file.absoluteFilePath();
    if (file.isAbsolute()) return {};
  }
  // "Pause" is tried as Pause, Pause.svg and Pause.png, then the same three ways as pause, so a
  // match in the given case wins.
  for (const QString& base : {given, given.toLower()}) {
    for (const char* suffix : {"", ".svg", ".png"}) {
      const QString path = QStringLiteral(":/images/") + base + QLatin1String(suffix);
      if (QFileInfo(path).isFile()) return path;
    }
  }
  return {};
}

QIcon LoadIcon(const std::string& name) {
  const QString file = ImageFile(name);
  return file.isEmpty() ? QIcon() : QIcon(file);
}

QPixmap LoadPicture(const std::string& name) {
  const QString file = ImageFile(name);
  if (file.isEmpty()) return {};
  if (!file.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive)) return QPixmap(file);
  QSvgRenderer renderer(file);
  if (!renderer.isValid()) return {};
  QImage image(renderer.defaultSize(), QImage::Format_ARGB32_Premultiplied);
  // A new QImage holds undefined pixels, which would show wherever the SVG paints nothing.
  image.fill(Qt::transparent);
  QPainter painter(&image);
  renderer.render(&painter);
  painter.end();
  return QPixmap::fromImage(image);
}

}  // namespace velmora::ui::qt
