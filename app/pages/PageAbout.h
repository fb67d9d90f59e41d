#pragma once

#include "app/window/Page.h"

class AboutAppWidget;

// The fourth page of the main window: the program's "about" form with the
// maker's contacts and the developers.
class PageAbout : public Page
{
    Q_OBJECT
public:
    explicit PageAbout(CorvaneModel *model, QWidget *parent = nullptr);

    AboutAppWidget *aboutWidget() const { return m_about; }

private:
    AboutAppWidget *m_about = nullptr;
};
