// Removing a name on Windows without ever deleting the file a link under it leads to.
// Shared by the program (name_remove in core/files.h) and our gzip.exe. Windows build only.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

// Removes the name `path`: a plain file is deleted, a symbolic link goes as a link and
// the file it leads to stays, a folder stays. 1 when the name was removed; 0 otherwise,
// with the reason in GetLastError (ERROR_FILE_NOT_FOUND for a missing name).
//
// Under wine, deleting a link (DeleteFile, or a delete disposition on a handle opened
// through it) deletes the file the link leads to. So a file is deleted through a handle
// only once the handle is known to be the file under that very name: its final path is
// its folder's final path and the name's last part, compared letter for letter. A
// read-only file's attribute is cleared through that handle first (and set again when
// the delete still fails). That takes no new file, so a full disk or one without a free
// inode cannot keep the engine's own files. Anything else under the name (a link, a
// name asked in other letters' case than the disk's, and under wine a name whose path
// runs past MAX_PATH, whose final path GetFinalPathNameByHandle then does not give) is
// replaced by a fresh empty file (MoveFileEx replaces a link itself), which is then
// deleted. The fresh file is ~PID-N.del in the name's folder: its last part is short
// whatever the name's, so it fits wherever the name does; N is new each time, and a
// name that another program holds is passed over for the next.
// The calls are the wide ones, with the \\?\ form from MAX_PATH characters on, so a
// name of any length goes.
int win32_name_remove(const char* path);

// The source of the part of a fresh name that makes it new, given the attempt's number
// (0 for a removal's first); NULL sets the default again, a mix of the performance
// counter, the tick count and a sequence. For the tests, which make names collide.
typedef unsigned long (*win32_fresh_source)(unsigned attempt);
void win32_name_remove_fresh_source_set(win32_fresh_source source);

#ifdef __cplusplus
}
#endif
