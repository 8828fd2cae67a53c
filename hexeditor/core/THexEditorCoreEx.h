#pragma once

#include "THexEditorCore.h"

#include <string>

// The editor model the program uses: every bulk write marks the data modified, and the data can be
// written to a file with a backup of the file it replaces.
class THexEditorCoreEx : public THexEditorCore {
public:
    void WriteRange(const void* source, int position, int count) override;

    // Writes the whole data to fileName. Saving under the document's own name first keeps the old file
    // as fileName + BackupExtension (when CreateBackup is on and there is something to save). The data
    // goes to a new file beside the target that replaces it only when it is complete, so a failed or
    // cancelled write leaves the old file as it was. With markUnmodified the document becomes fileName,
    // unmodified, with an empty history.
    void WriteToFile(const std::string& fileName, bool markUnmodified);

    [[nodiscard]] bool CreateBackup() const { return CreateBackup_; }
    void SetCreateBackup(bool value) { CreateBackup_ = value; }
    [[nodiscard]] const std::string& BackupExtension() const { return BackupExtension_; }
    void SetBackupExtension(std::string value) { BackupExtension_ = std::move(value); }

private:
    bool CreateBackup_ = true;
    std::string BackupExtension_ = ".bak";
};
