// A file system for the tests that misbehaves the way real disks do: it shows a folder of the
// real disk (the backing folder) and, file by file or as a whole, fails where a damaged disk,
// a network disk that stops answering, or a USB stick's file system would.
//
//   faultyfs [--ignore-case] BACKING MOUNTPOINT
//
// - A file whose name holds "hang" never answers a read: the reader waits until it is killed
//   (or the file system goes away).
// - A file whose name holds "eio-N" (N a number) answers reads past byte N with EIO.
// - With --ignore-case, names are matched without regard to case, as exFAT and FAT do: a name
//   that differs from an existing one only in case names that one. Such a disk also refuses
//   names holding any of : ? * " < > | \ (EINVAL).
#define FUSE_USE_VERSION 31
#define _GNU_SOURCE

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <fuse.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

static char backing[PATH_MAX];
static int ignoreCase;

// The backing path of a path of this file system; with --ignore-case each part is matched
// against what the backing folder holds. Parts that exist nowhere are kept as given.
static void Resolve(const char* path, char* out) {
    snprintf(out, PATH_MAX, "%s", backing);
    char copy[PATH_MAX];
    snprintf(copy, sizeof copy, "%s", path);
    char* saved = NULL;
    for (char* part = strtok_r(copy, "/", &saved); part; part = strtok_r(NULL, "/", &saved)) {
        const char* name = part;
        DIR* folder = ignoreCase ? opendir(out) : NULL;
        struct dirent* entry;
        while (folder && (entry = readdir(folder)) != NULL) {
            if (strcasecmp(entry->d_name, part) == 0) {
                name = entry->d_name;
                break;
            }
        }
        const size_t length = strlen(out);
        snprintf(out + length, PATH_MAX - length, "/%s", name);
        if (folder) {
            closedir(folder);
        }
    }
}

static int RefusedName(const char* path) {
    const char* name = strrchr(path, '/');
    return ignoreCase && strpbrk(name ? name + 1 : path, ":?*\"<>|\\") != NULL;
}

static long FailingFrom(const char* path) {
    const char* mark = strstr(path, "eio-");
    return mark ? atol(mark + 4) : -1;
}

static int Result(int value) {
    return value < 0 ? -errno : value;
}

static int GetAttributes(const char* path, struct stat* info, struct fuse_file_info* file) {
    if (file) {
        return Result(fstat((int)file->fh, info));
    }
    char real[PATH_MAX];
    Resolve(path, real);
    return Result(lstat(real, info));
}

static int ReadFolder(const char* path, void* buffer, fuse_fill_dir_t fill, off_t offset,
                      struct fuse_file_info* file, enum fuse_readdir_flags flags) {
    (void)offset, (void)file, (void)flags;
    char real[PATH_MAX];
    Resolve(path, real);
    DIR* folder = opendir(real);
    if (!folder) {
        return -errno;
    }
    struct dirent* entry;
    while ((entry = readdir(folder)) != NULL) {
        fill(buffer, entry->d_name, NULL, 0, 0);
    }
    closedir(folder);
    return 0;
}

static int Open(const char* path, struct fuse_file_info* file) {
    char real[PATH_MAX];
    Resolve(path, real);
    const int descriptor = open(real, file->flags & ~O_NOFOLLOW);
    if (descriptor < 0) {
        return -errno;
    }
    file->fh = (uint64_t)descriptor;
    file->direct_io = 1;
    return 0;
}

static int Create(const char* path, mode_t mode, struct fuse_file_info* file) {
    if (RefusedName(path)) {
        return -EINVAL;
    }
    char real[PATH_MAX];
    Resolve(path, real);
    const int descriptor = open(real, file->flags, mode);
    if (descriptor < 0) {
        return -errno;
    }
    file->fh = (uint64_t)descriptor;
    return 0;
}

static int Read(const char* path, char* buffer, size_t size, off_t offset,
                struct fuse_file_info* file) {
    if (strstr(path, "hang")) {
        while (!fuse_interrupted()) {
            sleep(1);
        }
        return -EINTR;
    }
    const long failing = FailingFrom(path);
    if (failing >= 0 && offset + (off_t)size > failing) {
        if (offset >= failing) {
            return -EIO;
        }
        size = (size_t)(failing - offset);
    }
    return Result((int)pread((int)file->fh, buffer, size, offset));
}

static int Write(const char* path, const char* buffer, size_t size, off_t offset,
                 struct fuse_file_info* file) {
    (void)path;
    return Result((int)pwrite((int)file->fh, buffer, size, offset));
}

static int Release(const char* path, struct fuse_file_info* file) {
    (void)path;
    close((int)file->fh);
    return 0;
}

static int Sync(const char* path, int dataOnly, struct fuse_file_info* file) {
    (void)path, (void)dataOnly;
    return file ? Result(fsync((int)file->fh)) : 0;
}

static int Remove(const char* path) {
    char real[PATH_MAX];
    Resolve(path, real);
    return Result(unlink(real));
}

static int MakeFolder(const char* path, mode_t mode) {
    if (RefusedName(path)) {
        return -EINVAL;
    }
    char real[PATH_MAX];
    Resolve(path, real);
    return Result(mkdir(real, mode));
}

static int RemoveFolder(const char* path) {
    char real[PATH_MAX];
    Resolve(path, real);
    return Result(rmdir(real));
}

static int Rename(const char* from, const char* to, unsigned int flags) {
    if (flags != 0) {
        return -EINVAL;
    }
    if (RefusedName(to)) {
        return -EINVAL;
    }
    char realFrom[PATH_MAX], realTo[PATH_MAX];
    Resolve(from, realFrom);
    Resolve(to, realTo);
    return Result(rename(realFrom, realTo));
}

static int ChangeMode(const char* path, mode_t mode, struct fuse_file_info* file) {
    if (file) {
        return Result(fchmod((int)file->fh, mode));
    }
    char real[PATH_MAX];
    Resolve(path, real);
    return Result(chmod(real, mode));
}

static int Truncate(const char* path, off_t size, struct fuse_file_info* file) {
    if (file) {
        return Result(ftruncate((int)file->fh, size));
    }
    char real[PATH_MAX];
    Resolve(path, real);
    return Result(truncate(real, size));
}

static int SetTimes(const char* path, const struct timespec times[2], struct fuse_file_info* file) {
    if (file) {
        return Result(futimens((int)file->fh, times));
    }
    char real[PATH_MAX];
    Resolve(path, real);
    return Result(utimensat(AT_FDCWD, real, times, AT_SYMLINK_NOFOLLOW));
}

static int FileSystemInfo(const char* path, struct statvfs* info) {
    (void)path;
    return Result(statvfs(backing, info));
}

static int Access(const char* path, int mask) {
    char real[PATH_MAX];
    Resolve(path, real);
    return Result(access(real, mask));
}

// Files keep the backing disk's inode numbers, so that two names of one file are seen as one,
// as on a real disk.
static void* Initialise(struct fuse_conn_info* connection, struct fuse_config* config) {
    (void)connection;
    config->use_ino = 1;
    return NULL;
}

static const struct fuse_operations kOperations = {
    .init = Initialise,
    .getattr = GetAttributes,
    .readdir = ReadFolder,
    .open = Open,
    .create = Create,
    .read = Read,
    .write = Write,
    .release = Release,
    .fsync = Sync,
    .unlink = Remove,
    .mkdir = MakeFolder,
    .rmdir = RemoveFolder,
    .rename = Rename,
    .chmod = ChangeMode,
    .truncate = Truncate,
    .utimens = SetTimes,
    .statfs = FileSystemInfo,
    .access = Access,
};

int main(int argc, char** argv) {
    int first = 1;
    if (argc > 1 && strcmp(argv[1], "--ignore-case") == 0) {
        ignoreCase = 1;
        first = 2;
    }
    if (argc - first != 2 || !realpath(argv[first], backing)) {
        fprintf(stderr, "usage: faultyfs [--ignore-case] BACKING MOUNTPOINT\n");
        return 2;
    }
    char* fuseArguments[] = {argv[0], "-f", "-o", "fsname=faultyfs", argv[first + 1], NULL};
    return fuse_main(5, fuseArguments, &kOperations, NULL);
}
