// Storing one picked picture of a portfolio section (gallery images, project images): it is
// compressed, stored under portfolios/<user>/<portfolio>/<folder>/<prefix>_<ms>_<name> with the
// content type of its bytes, and the program's own compressed copy is deleted once stored.
#pragma once

#include <QCoroTask>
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

struct PortfolioImageTarget {
    QString userId;
    QString portfolioId;
    // "gallery" or "projects"; also the object name's prefix without its "s".
    QString folder;
    QString prefix;
    // Leads the error text: "Failed to upload gallery image: ".
    QString failureLead;
};

// The picture's download URL. Throws std::runtime_error with `failureLead` and the cause; an
// empty user or portfolio id is refused before anything is stored. The compressed copy is kept
// when the upload fails.
QCoro::Task<QString> storePortfolioImage(QString pickedPath, PortfolioImageTarget target);

// The stored upload alone (no compression): the file as it is, under the target's folder.
QCoro::Task<QString> uploadPortfolioImage(QString localPath, QString fileName, PortfolioImageTarget target);

// Deletes a compressed copy and the folder of its compression call; never the picked file.
void discardCompressedCopy(const QString& copyPath, const QString& pickedPath);

} // namespace kv::portfolio
