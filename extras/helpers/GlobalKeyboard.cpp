/*
 * Creates the single relay object on first use and sends key signals through it; Install and
 * Uninstall do nothing beyond creating it.
 */
#include "extras/helpers/GlobalKeyboard.h"

GlobalKeyboard *GlobalKeyboard::Instance()
{
    // Safe against a concurrent first use.
    static GlobalKeyboard *instance = new GlobalKeyboard();
    return instance;
}

void GlobalKeyboard::Install()
{
    Instance();
}

void GlobalKeyboard::Uninstall()
{
    // Like Install, this only makes sure the relay exists; nothing is torn down.
    Instance();
}

bool GlobalKeyboard::IsInstalled()
{
    return Instance()->isInstalled();
}

void GlobalKeyboard::emitKeyPressed(Qt::Key key)
{
    emit Instance()->keyPressed(key);
}

void GlobalKeyboard::emitKeyReleased(Qt::Key key)
{
    emit Instance()->keyReleased(key);
}
