#pragma once

#include "foundation/ConnectionHelper.h"

#include <QString>
#include <QWidget>

#include <functional>

class CorvaneModel;
class QLabel;

// The common base of the main window's pages. It keeps the application model
// it was made for; the page's connections go into `connections` and are
// dropped with the page.
class Page : public QWidget
{
    Q_OBJECT
public:
    explicit Page(CorvaneModel *model, QWidget *parent = nullptr);
    ~Page() override;

    CorvaneModel *model() const { return m_model; }

protected:
    CorvaneModel *m_model = nullptr;
    ConnectionHelper connections;
};

// Where the device page and the record page come from. Those pages belong to
// libraries above this one, so the program sets their makers in main(); until
// then (and in the shell's own tests) plain stand-in pages are made. The
// device maker also makes the second device window.
class PageFactories
{
public:
    using Factory = std::function<Page *(CorvaneModel *model)>;

    PageFactories() = delete;

    // An empty factory brings the stand-in back.
    static void setDevicePageFactory(Factory factory);
    static void setRecordPageFactory(Factory factory);

    // A new page without parent.
    static Page *createDevicePage(CorvaneModel *model);
    static Page *createRecordPage(CorvaneModel *model);
};

// The record page until the real one is set: it offers the slot openFile that
// the main window calls for a dropped record.
class RecordPageStandIn : public Page
{
    Q_OBJECT
public:
    explicit RecordPageStandIn(CorvaneModel *model, QWidget *parent = nullptr);

    // The last file handed to openFile that exists.
    QString openedFile() const { return m_openedFile; }

public slots:
    // Reports a missing file with "File does not exist"; otherwise notes it.
    void openFile(QString fileName);

private:
    QString m_openedFile;
    QLabel *m_label = nullptr;
};
