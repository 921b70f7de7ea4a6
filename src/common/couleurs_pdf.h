#pragma once

#include <QColor>

// The colours of every document the client and the server draw (receipts, lists, reports,
// credential sheets), defined once so that they stay one family.
namespace couleurs_pdf {

inline const QColor marine { 0x01, 0x1F, 0x56 }; // titles, the brand
inline const QColor encre { 0x1C, 0x25, 0x30 }; // body text
inline const QColor gris { 0x5B, 0x64, 0x72 }; // secondary text
inline const QColor filet { 0xE2, 0xE8, 0xF0 }; // rules and frames
inline const QColor fondEntete { 0xF1, 0xF5, 0xF9 }; // table headers
inline const QColor rouge { 0xB4, 0x23, 0x18 }; // amounts owed, shortages, cancellations
inline const QColor vert { 0x01, 0x71, 0x2E };
inline const QColor ambre { 0x9A, 0x5B, 0x00 }; // the provisional receipt's mark
inline const QColor fondAvis { 0xFF, 0xF8, 0xE6 };
inline const QColor bordAvis { 0xFE, 0xBB, 0x04 };

} // namespace couleurs_pdf
