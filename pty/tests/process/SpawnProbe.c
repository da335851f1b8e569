/* What a freshly spawned program starts with, read by the program itself before it does anything
 * else: its open descriptors (asked one by one, so listing them opens none) and the signal mask
 * and ignored set as the kernel reports them. A shell in between would report its own state,
 * which it changes around its own forks. */
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

enum { probedDescriptors = 1024 };

int main(void) {
    char open_descriptors[probedDescriptors * 6] = "";
    size_t used = 0;
    for (int fd = 0; fd < probedDescriptors; ++fd) {
        if (fcntl(fd, F_GETFD) != -1)
            used += (size_t)snprintf(open_descriptors + used, sizeof open_descriptors - used,
                                     used ? " %d" : "%d", fd);
    }

    FILE* status = fopen("/proc/self/status", "r");
    if (!status) return 1;
    char line[256];
    while (fgets(line, sizeof line, status)) {
        if (strncmp(line, "SigBlk:", 7) == 0 || strncmp(line, "SigIgn:", 7) == 0)
            fputs(line, stdout);
    }
    fclose(status);
    printf("fds: %s\n", open_descriptors);
    return 0;
}
