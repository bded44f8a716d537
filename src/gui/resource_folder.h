#pragma once

// The resource folder: where the data files lie at run time. Packaged, the program carries
// them and unpacks them into a private temporary folder that is removed when the program ends;
// unpackaged, it is the folder that holds the executable.

#include <QString>

#include <memory>

class QTemporaryDir;

namespace qm::gui {

class ResourceFolder {
public:
    ResourceFolder();
    ~ResourceFolder();
    ResourceFolder(const ResourceFolder&) = delete;
    ResourceFolder& operator=(const ResourceFolder&) = delete;

    const QString& path() const { return m_path; }
    bool is_unpacked() const { return m_unpacked != nullptr; }

private:
    QString m_path;
    std::unique_ptr<QTemporaryDir> m_unpacked;
};

} // namespace qm::gui
