#pragma once

#include "app/window/Page.h"

// The third page of the main window: the application settings.
class PageSettings : public Page
{
    Q_OBJECT
public:
    explicit PageSettings(CorvaneModel *model, QWidget *parent = nullptr);
};
