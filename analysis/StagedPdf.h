#pragma once
// A PDF document painted into a temporary file beside its target, which takes
// the target's place only when it is whole: every write reached the file (the
// first one that did not stops the writing and keeps the system's reason),
// the file holds every byte written, and it ends as a PDF document ends
// ("%%EOF" after the offset of its last cross-reference section). Until then
// a file already at the target is left as it was; a document that is not
// committed is removed.
//
//   StagedPdf pdf(target);
//   QPainter painter;
//   if (pdf.writer() && painter.begin(pdf.writer())) { ...; ended = painter.end(); }
//   if (!pdf.commit(ended, &reason)) -> tell the user which file and why

#include "foundation/FileUtilities.h"

#include <QString>

#include <memory>

class QPdfWriter;

class StagedPdf
{
public:
    explicit StagedPdf(const QString &target);
    ~StagedPdf();
    StagedPdf(const StagedPdf &) = delete;
    StagedPdf &operator=(const StagedPdf &) = delete;

    QString target() const { return m_staged.target(); }
    // The writer to paint on, with QPdfWriter's page and resolution until
    // the caller sets its own; null when the temporary file could not be
    // created, and commit() then says why.
    QPdfWriter *writer() const { return m_writer.get(); }
    // Whether a write failed already: painting on is of no use then.
    bool failed() const;
    // Finishes the file once the painter has ended (`painted`: the result of
    // QPainter::end()) and, when it is a whole PDF document, replaces the
    // target with it in one step. On failure the target is as it was, the
    // temporary file is removed and `error` (when given) says why.
    bool commit(bool painted, QString *error = nullptr);

    // Whether the file ends as a whole PDF document: it begins with "%PDF-",
    // and "%%EOF" closes it after "startxref" with the offset of a
    // cross-reference section inside the file. Otherwise `problem` says what
    // is wrong.
    static bool isWholeDocument(const QString &path, QString *problem = nullptr);

private:
    class Device;
    StagedFile m_staged;
    std::unique_ptr<Device> m_device;
    std::unique_ptr<QPdfWriter> m_writer;
};
