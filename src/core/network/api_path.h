#pragma once

#include <QString>

// An identifier as one segment of a request path: every character outside letters, digits and
// "-._~" is percent-encoded, so that no id can add a segment, a query or a fragment. An empty id,
// "." and ".." are refused with an ApiError: they would name another resource (the collection, or
// the folder above once the URL is normalised, which decodes "%2E"), and no record has such an id.
QString cheminSegment(const QString &id);
