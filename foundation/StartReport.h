#pragma once

#include <QString>
#include <QStringList>

// What the program's start put right, or could not, of work that an earlier
// run left cut short (a record's rewrite at its close, a move or a paste, a
// removal to the trash): every part of the start adds what the user must
// know or do, and the whole is told in one box over the window, once.
//
// Between begin() and end() the parts are kept; end() tells them together
// (FileReport::tell, from the event loop). Parts added outside of that (a
// listing of a folder that finishes moves cut short) are told together in
// one box of their own while a Together lives, else each at once in a box
// of its own. Main thread only.
class StartReport
{
public:
    StartReport() = delete;

    // A part of the report: `text` says what happened and what the user can
    // do; `items` (paths, record names) follow it one a line, the first few
    // of many and how many more, so that the box fits the screen.
    static void add(const QString &text, const QStringList &items = {});

    // The parts added while it lives are told in one box under `title` when
    // it ends; at the start they join the start's box. Nested, the outer
    // one tells.
    class Together
    {
    public:
        explicit Together(const QString &title);
        ~Together();
        Together(const Together &) = delete;
        Together &operator=(const Together &) = delete;

    private:
        bool m_outer = false;
        QString m_title;
    };

    // The start begins and ends collecting.
    static void begin();
    static void end();
    static bool isCollecting();

    // The box's title and the text of the parts so far (empty for none).
    static QString title();
    static QString text();

    // Lines for a box, one a line: of more than `most`, the first ones and
    // how many more.
    static QString listed(const QStringList &items, int most = 10);
};
