// Storing one picked picture of a portfolio section (gallery images, project images): it is
// compressed, stored under portfolios/<user>/<portfolio>/<folder>/<prefix>_<ms>_<name> with the
// content type of its bytes, and the program's own compressed copy is deleted once stored.
#pragma once

#include <QCoroTask>
#include <QString>

#include <memory>

namespace kv::portfolio {

struct PortfolioImageTarget {
    QString userId;
    QString portfolioId;
    // "gallery" or "projects"; also the object name's prefix without its "s".
    QString folder;
    QString prefix;
    // Leads the error text: "Failed to upload gallery image: ".
    QString failureLead;
};

// The picture's download URL. Throws std::runtime_error with `failureLead` and the cause; a
// picked path that is no regular file of at most core::kMaxPictureFileBytes, and an empty user
// or portfolio id, are refused before anything is read or stored. The compressed copy is
// deleted whatever the outcome.
QCoro::Task<QString> storePortfolioImage(QString pickedPath, PortfolioImageTarget target);

// The stored upload alone (no compression): the file as it is, under the target's folder.
QCoro::Task<QString> uploadPortfolioImage(QString localPath, QString fileName, PortfolioImageTarget target);

// The compressed copy of one picked picture (the picked path itself when it is not
// compressed), deleted with the folder of its compression call on a worker thread when this
// goes; never the picked file.
class CompressedCopy {
public:
    // Refuses a picked path that is no regular file of at most core::kMaxPictureFileBytes,
    // throwing std::runtime_error with `failureLead` and the reason, before anything is read.
    static QCoro::Task<std::shared_ptr<CompressedCopy>> make(QString pickedPath, QString failureLead);

    CompressedCopy(QString copyPath, QString pickedPath);
    ~CompressedCopy();
    CompressedCopy(const CompressedCopy&) = delete;
    CompressedCopy& operator=(const CompressedCopy&) = delete;

    const QString& path() const { return m_copyPath; }

private:
    QString m_copyPath;
    QString m_pickedPath;
};

} // namespace kv::portfolio
