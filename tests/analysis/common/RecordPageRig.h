#pragma once
// Shared by the record page's tests: the application model over a fresh data
// folder (as the program builds it, without a device search) and the record
// page on it, with the MIT-BIH record 100 copied into its records folder.

#include "FakeBle.h"

#include "app/CorvaneModel.h"

#include <QString>
#include <QTemporaryDir>

#include <functional>
#include <memory>

class CorvaneSettings;
class PageAmbrelViewRecord;

namespace analysistest {

struct RecordPageRig
{
    using Prepare = std::function<void(CorvaneSettings &)>;

    // The settings file is prepared before the model reads it. The page is
    // made when `withPage` is set.
    explicit RecordPageRig(bool withPage = true, const Prepare &prepare = {});
    ~RecordPageRig();
    RecordPageRig(const RecordPageRig &) = delete;
    RecordPageRig &operator=(const RecordPageRig &) = delete;

    CorvaneSettings *settings() const;
    QString recordsFolder() const;
    // Record 100 (with its reference beats as peaks) in the records folder
    // (or the folder given), under the name given; its path.
    QString record100(const QString &name = QStringLiteral("100.edf"), const QString &folder = QString());

    QTemporaryDir dir;
    QString data;
    krtest::FakeBleScope ble;
    std::unique_ptr<CorvaneModel> model;
    PageAmbrelViewRecord *page = nullptr;
};

// The program's look, light, in English: what the record page tests expect
// of their texts and pictures. For initTestCase().
void installEnglishLook();
// Forgets the answers a test gave the message boxes and file dialogs. For cleanup().
void forgetDialogAnswers();

} // namespace analysistest
