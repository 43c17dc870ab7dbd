/*
 * Turns a failure code from the file operations into a short, lower-case Italian phrase for the
 * user's messages. The code is either an errno value or one of the operations' own negative codes.
 */
#include "failure_text.h"

#include "files.h"

#include <cerrno>
#include <cstring>

namespace orderflip {

// Codes that mean the same to a user share one phrase, such as EACCES with EPERM and EBUSY with
// ETXTBSY.
std::string errorText(int code) {
    switch (code) {
    case notRegularFile: return "non è un file normale";
    case fileChanged: return "il file è cambiato durante la lettura";
    case fileReplaced: return "il file è stato cambiato da un altro programma";
    case ENOENT: return "il file non esiste";
    case ENOTDIR: return "una parte del percorso non è una cartella";
    case EISDIR: return "è una cartella";
    case EACCES:
    case EPERM: return "permesso negato";
    case EEXIST: return "esiste già un file con quel nome";
    case ENOSPC: return "spazio su disco esaurito";
    case quotaExceeded: return "quota disco superata";
    case EROFS: return "il file system è in sola lettura";
    case EFBIG: return "il file supera la dimensione consentita";
    case ENOMEM: return "memoria insufficiente";
    case EIO: return "errore di lettura o scrittura sul dispositivo";
    case ENAMETOOLONG: return "il nome è troppo lungo";
    case EBUSY:
    case ETXTBSY: return "il file è in uso";
    // Any code without a case of its own gets the system's text, whose language follows the
    // locale.
    default: return std::strerror(code);
    }
}

}  // namespace orderflip
