// Removing a name on Windows without ever deleting the file a link under it leads to.
// Shared by the program (name_remove in core/files.h) and our gzip.exe. Windows build only.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

// Removes the name `path`: a plain file is deleted, a symbolic link goes as a link and
// the file it leads to stays, a folder stays. 1 when the name was removed.
//
// Under wine, deleting a link (DeleteFile, or a delete disposition on a handle opened
// through it) deletes the file the link leads to. So a file is deleted through a handle
// only once the handle is known to be the file under that very name: its final path is
// its folder's final path and the name's last part. That takes no new file, so a full
// disk or one without a free inode cannot keep the engine's own files. Anything else
// under the name (a link, a read-only file) is replaced by a fresh empty file
// (MoveFileEx replaces a link itself), which is then deleted; the fresh file's name is
// new each time, and a name that another program holds is passed over for the next.
int win32_name_remove(const char* path);

#ifdef __cplusplus
}
#endif
