#pragma once
// Paints the prescription onto any paint device at the form's millimetre positions: the printer
// (with its printing offset) and the PDF of the preview go through the same routine.

#include "printing/prescription.h"

class QPainter;
class QPaintDevice;
class QPrinter;
class QTextDocument;

namespace zk::recept {

// Device pixels per millimetre and the offset (mm) that turns a position on the paper into one
// relative to the painter's origin: minus the device's physical printing offset.
struct Geometry {
    double pxPerMmX = 1, pxPerMmY = 1;
    double offsetX = 0, offsetY = 0;
};
Geometry geometryOf(const QPaintDevice& device); // origin at the paper's corner
Geometry geometryOf(const QPrinter& printer);    // origin at the printable area

// The characters of a rich text with their fonts; paragraphs and line breaks end lines.
QVector<BodyChar> bodyChars(const QTextDocument& doc);

void drawPrescription(QPainter& painter, const Geometry& g, const Form& form);

// The drawing on an A4 page of a PDF file (the preview).
// False with the reason in *error; an earlier file stays as it was.
bool writePdf(const Form& form, const QString& path, QString* error = nullptr);

} // namespace zk::recept
