; KEYLEFT.COM for the DOS target's tests: ERRORLEVEL 1 when a key waits in
; the BIOS keyboard buffer (INT 16h function 01h), 0 when none. It takes
; every waiting key away, so that the next program finds none. Assemble:
; nasm -f bin.
        org     100h

        xor     bl, bl
.check: mov     ah, 01h
        int     16h
        jz      .done                   ; ZF: the buffer is empty
        mov     bl, 1
        xor     ah, ah                  ; read the key, and so remove it
        int     16h
        jmp     .check
.done:  mov     al, bl
        mov     ah, 4Ch
        int     21h
