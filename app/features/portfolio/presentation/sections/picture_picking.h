// What a section that stores pictures takes from its place: the files it offers to pick and the
// signed-in user the pictures are stored for.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

class QWidget;

namespace kv::portfolio {

// The picture files the sections take.
inline const QStringList kImageExtensions{QStringLiteral("bmp"), QStringLiteral("gif"), QStringLiteral("jpeg"),
                                          QStringLiteral("jpg"),  QStringLiteral("png"), QStringLiteral("webp")};

// The signed-in user's id as the accounts container holds it; none while nobody is signed in.
std::optional<QString> signedInUserId(const QWidget* view);

} // namespace kv::portfolio
