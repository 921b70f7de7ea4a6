#pragma once

#include <QByteArray>
#include <QList>

#include <optional>

namespace velaro::server {

// One part of a multipart/form-data body.
struct PartieMultipart {
    QByteArray nom; // the "name" of its Content-Disposition
    QByteArray nomFichier; // its "filename", when given
    QByteArray type; // its Content-Type, when given (never trusted)
    QByteArray contenu;
};

// The parts of a multipart/form-data body whose Content-Type header is given; nothing when the
// type is another one, has no boundary, or the body is not framed by it.
std::optional<QList<PartieMultipart>> lireMultipart(const QByteArray &typeContenu, const QByteArray &corps);

} // namespace velaro::server
