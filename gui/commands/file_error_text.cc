/*
 * Turns the errno of a failed write into the short cause the status bar shows. Related codes share
 * one text, and any other code is shown by its number.
 */
#include "commands/file_error_text.h"

#include <cerrno>

namespace quillon {

QString WriteFailureCause(int error) {
  switch (error) {
    case EACCES:
    case EPERM:
      return QStringLiteral("没有写入权限");
    case EROFS:
      return QStringLiteral("磁盘只读");
    case ENOSPC:
    case EDQUOT:
      return QStringLiteral("磁盘已满");
    case ENOENT:
    case ENOTDIR:
      return QStringLiteral("文件夹不存在");
    case EFBIG:
      return QStringLiteral("文件大小超出限制");
    case EISDIR:
      return QStringLiteral("同名文件夹已存在");
    default:
      return QStringLiteral("写入出错（错误 %1）").arg(error);
  }
}

}  // namespace quillon
