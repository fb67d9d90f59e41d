#pragma once

#include <QObject>

#include <cstdint>

// A process-wide relay of key events. There is no system keyboard hook on this
// platform: installing only makes sure the relay exists, it never counts as
// installed, and the raw signals are never emitted. Keys reach the relay
// through emitKeyPressed() and emitKeyReleased().
class GlobalKeyboard : public QObject
{
    Q_OBJECT
public:
    static GlobalKeyboard *Instance();
    static void Install();
    static void Uninstall();
    static bool IsInstalled();

    bool isInstalled() const { return false; }
    void setInstalled(bool) {}

    static void emitKeyPressed(Qt::Key key);
    static void emitKeyReleased(Qt::Key key);

signals:
    void keyPressedRaw(uint32_t key);
    void keyPressed(Qt::Key key);
    void keyReleasedRaw(uint32_t key);
    void keyReleased(Qt::Key key);

private:
    GlobalKeyboard() = default;
};
