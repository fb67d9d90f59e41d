#include "app/pages/PageSettings.h"

PageSettings::PageSettings(CorvaneModel *model, QWidget *parent)
    : Page(model, parent)
{
}
