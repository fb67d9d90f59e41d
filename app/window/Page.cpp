/*
 * Supplies the main window's pages. Page holds the model, and PageFactories keeps one maker each
 * for the device and record pages, calling it when set and otherwise building a plain Page or a
 * RecordPageStandIn. RecordPageStandIn shows the path of the last existing file given to openFile
 * in a centred label.
 */
#include "app/window/Page.h"

#include "foundation/AppHelper.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>

Page::Page(CorvaneModel *model, QWidget *parent) : QWidget(parent), m_model(model) {}

Page::~Page() = default;

namespace {

PageFactories::Factory &deviceFactory()
{
    // Built on the first call, so a maker set from main() lands in the same object that the create
    // functions read later.
    static PageFactories::Factory factory;
    return factory;
}

PageFactories::Factory &recordFactory()
{
    static PageFactories::Factory factory;
    return factory;
}

} // namespace

void PageFactories::setDevicePageFactory(Factory factory)
{
    deviceFactory() = std::move(factory);
}

void PageFactories::setRecordPageFactory(Factory factory)
{
    recordFactory() = std::move(factory);
}

Page *PageFactories::createDevicePage(CorvaneModel *model)
{
    if (deviceFactory())
        return deviceFactory()(model);
    return new Page(model, nullptr);
}

Page *PageFactories::createRecordPage(CorvaneModel *model)
{
    if (recordFactory())
        return recordFactory()(model);
    return new RecordPageStandIn(model, nullptr);
}

RecordPageStandIn::RecordPageStandIn(CorvaneModel *model, QWidget *parent) : Page(model, parent)
{
    auto *layout = new QGridLayout(this);
    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("graytext"));
    // Plain text, so a path is never read as markup.
    m_label->setTextFormat(Qt::PlainText);
    layout->addWidget(m_label, 0, 0, Qt::AlignCenter);
}

void RecordPageStandIn::openFile(QString fileName)
{
    if (!QFileInfo(fileName).isFile()) {
        AppHelper::warningMessage(tr("File does not exist") + QStringLiteral("\n") + fileName);
        return;
    }
    m_openedFile = fileName;
    m_label->setText(fileName);
}
