; INSCRIBE.COM for the batch-file tests: appends its command tail and CR LF
; to INSCRIBE.LOG in the current directory, so a test can see exactly which
; calls a batch file made and with what text. Assemble: nasm -f bin.
        org     100h

        mov     ax, 3D01h               ; open for writing
        mov     dx, log_name
        int     21h
        jnc     opened
        mov     ah, 3Ch                 ; not there yet: create it
        xor     cx, cx
        mov     dx, log_name
        int     21h
        jc      failed
opened: mov     bx, ax
        mov     ax, 4202h               ; to the end
        xor     cx, cx
        xor     dx, dx
        int     21h
        mov     ah, 40h                 ; the tail as DOS passed it
        xor     ch, ch
        mov     cl, [80h]
        mov     dx, 81h
        int     21h
        jc      failed
        mov     ah, 40h
        mov     cx, 2
        mov     dx, line_end
        int     21h
        jc      failed
        mov     ah, 3Eh
        int     21h
        mov     ax, 4C00h
        int     21h
failed: mov     ax, 4C01h
        int     21h

log_name db     'INSCRIBE.LOG', 0
line_end db     13, 10
