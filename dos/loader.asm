; The DOS loader: the MZ stub in front of every DOS program of the project.
; It runs a flat 32-bit payload, appended to the same .EXE by dos/mkexe.cc,
; in protected mode above 1 MB: no DOS extender, no DPMI host. Memory and
; A20 come from XMS (HIMEM.SYS or DOSBox's own); each DOS or BIOS call of
; the payload, and each hardware interrupt while it runs, is carried out in
; real mode through the gate below. Assemble: nasm -f bin.
;
; The payload (after the stub in the file):
;   header  'VXP1', image bytes, memory bytes (image + zeroed bss), entry
;           offset, relocation count, stack bytes (all dwords)
;   image   linked at 0; memory bytes are laid out from the block's start
;   relocs  one dword offset per 32-bit word that the block's address is
;           added to
; At its entry: CS, DS, ES, FS, GS, SS flat (base 0, 4 GB), ESP the top of
; the block, EAX the flat address of the information block (info_*), IF on.
;
; The gate: lcall through gate_ptr (the information block's first 6 bytes)
; with EAX 0 and ESI the flat address of a register block (r_* below, 13
; dwords) runs software interrupt r_vector in real mode with those registers
; and writes them back, the interrupt's flags in r_flags; r_events then
; holds bit 0 for a Ctrl-C or Ctrl-Break since the last call and bit 1 for a
; critical error (INT 24h, answered Fail), whose DOS code (the low byte of DI)
; is in r_critical. EAX 1 with EBX the status ends the program: never INT 21h
; function 4Ch through the gate, which would leave without restoring.
;
; ERRORLEVELs of the loader itself: 253 cannot run here, 254 the program
; file cannot be read, 255 a CPU exception.

bits 16
XFER_BYTES      equ 16384               ; the transfer buffer, in conventional memory
RM_STACK_BYTES  equ 2048
MIN_HEAP_KB     equ 1024                ; the least the payload gets beyond its stack
SEL_CODE        equ 08h                 ; flat 32-bit code: the payload's
SEL_DATA        equ 10h                 ; flat data
SEL_LCODE       equ 18h                 ; 32-bit code at the loader's base
SEL_CODE16      equ 20h                 ; 16-bit code and data at the loader's base,
SEL_DATA16      equ 28h                 ; for the way back to real mode
REGS_DWORDS     equ 13

section header start=0 vstart=0
        db      'MZ'
        dw      stub_bytes % 512        ; bytes in the last page
        dw      (stub_bytes + 511) / 512
        dw      0                       ; no relocations
        dw      2                       ; header paragraphs
        dw      extra_paras, extra_paras
        dw      0, stack_top            ; SS:SP, SS relative to the image
        dw      0
        dw      start, 0                ; CS:IP
        dw      1Ch, 0
        times   32 - ($ - $$) db 0

section code follows=header vstart=0
code_start:
start:  mov     ax, cs
        mov     ds, ax
        mov     [psp_seg], es
        mov     [loader_seg], ax
        mov     byte [message], 0
        ; An 8086 keeps FLAGS bits 12-15 set, a 286 keeps them clear, a 386
        ; cannot toggle EFLAGS.AC: the payload is built for the 486.
        pushf
        pop     cx
        mov     ax, cx
        and     ax, 0FFFh
        push    ax
        popf
        pushf
        pop     ax
        and     ax, 0F000h
        cmp     ax, 0F000h
        je      no_486
        or      cx, 0F000h
        push    cx
        popf
        pushf
        pop     ax
        test    ax, 0F000h
        jz      no_486
        pushfd
        pop     eax
        mov     ecx, eax
        xor     eax, 40000h
        push    eax
        popfd
        pushfd
        pop     eax
        push    ecx
        popfd
        xor     eax, ecx
        test    eax, 40000h
        jz      no_486
        smsw    ax                      ; PE already set: V86 mode under a
        test    al, 1                   ; memory manager, which would need VCPI
        jnz     in_v86
        mov     ax, 4300h
        int     2Fh
        cmp     al, 80h
        jne     no_xms
        mov     ax, 4310h
        int     2Fh
        mov     [xms], bx
        mov     [xms + 2], es

        ; The program file: its name follows the environment.
        mov     es, [psp_seg]
        mov     es, [es:2Ch]
        xor     di, di
        xor     al, al
.env:   cmp     byte [es:di], 0
        je      .name
        mov     cx, 0FFFFh
        repne   scasb
        jmp     .env
.name:  add     di, 3                   ; the end's 0 and the string count
        push    ds
        push    es
        pop     ds
        mov     dx, di
        mov     ax, 3D00h
        int     21h
        pop     ds
        jc      bad_file
        mov     [file], ax
        mov     bx, ax
        mov     ax, 4200h
        xor     cx, cx
        mov     dx, stub_bytes
        int     21h
        jc      bad_file
        mov     cx, 24
        mov     dx, hdr
        call    read_file
        cmp     ax, 24
        jne     bad_file
        cmp     dword [hdr], 'VXP1'
        jne     bad_file

        ; The block: all of the largest free one (the payload's heap is
        ; what its image, relocations and stack leave), at least enough.
        mov     eax, [hdr_relocs]
        shl     eax, 2
        add     eax, [hdr_image]
        mov     [copy_bytes], eax
        cmp     eax, [hdr_memory]
        jae     .big
        mov     eax, [hdr_memory]
.big:   add     eax, [hdr_stack]
        shr     eax, 10
        add     eax, MIN_HEAP_KB + 1
        mov     [need_kb], eax
        mov     ah, 08h
        call    far [xms]
        movzx   eax, ax
        cmp     eax, [need_kb]
        jb      no_memory
        mov     [block_kb], eax
        mov     dx, ax
        mov     ah, 09h
        call    far [xms]
        cmp     ax, 1
        jne     no_memory
        mov     [xms_handle], dx
        mov     ah, 0Ch
        call    far [xms]
        cmp     ax, 1
        jne     no_memory
        mov     byte [locked], 1
        mov     [block_base], bx
        mov     [block_base + 2], dx
        mov     ah, 05h
        call    far [xms]
        cmp     ax, 1
        jne     no_a20
        mov     byte [a20_on], 1

        ; The image and its relocations, a transfer buffer at a time,
        ; through XMS's move into the block.
        mov     ax, [xms_handle]
        mov     [mv_dst_handle], ax
        mov     [mv_src + 2], ds
        mov     word [mv_src], xfer
.copy:  mov     ecx, [copy_bytes]
        sub     ecx, [mv_dst]
        jz      .copied
        cmp     ecx, XFER_BYTES
        jbe     .piece
        mov     ecx, XFER_BYTES
.piece: mov     dx, xfer
        call    read_file
        jc      bad_file
        or      ax, ax
        jz      bad_file                ; cut short
        movzx   eax, ax
        push    eax
        inc     eax                     ; XMS moves an even count
        and     al, 0FEh
        mov     [mv_length], eax
        mov     si, mv_length
        mov     ah, 0Bh
        call    far [xms]
        pop     ecx
        cmp     ax, 1
        jne     bad_file
        add     [mv_dst], ecx
        jmp     .copy
.copied:
        mov     ah, 3Eh
        mov     bx, [file]
        int     21h
        mov     word [file], 0

        ; Our own Ctrl-Break, Ctrl-C and critical-error handlers; the PIC's masks.
        mov     si, hooks
.hook:  mov     al, [si]
        or      al, al
        jz      .hooked
        mov     ah, 35h
        int     21h
        mov     [si + 1], bx
        mov     [si + 3], es
        mov     dx, [si + 5]
        mov     ah, 25h
        int     21h
        add     si, 7
        jmp     .hook
.hooked:
        mov     byte [hooked], 1
        in      al, 21h
        mov     [pic_masks], al
        in      al, 0A1h
        mov     [pic_masks + 1], al

        ; The descriptor tables. The loader's own selectors have its base.
        movzx   eax, word [loader_seg]
        shl     eax, 4
        mov     [loader_base], eax
        mov     si, gdt_lcode
        call    set_base
        mov     si, gdt_code16
        call    set_base
        mov     si, gdt_data16
        call    set_base
        add     [gdtr + 2], eax
        add     [pm_idtr + 2], eax
        add     [info_xfer], eax
        mov     ax, [loader_seg]
        mov     [info_xfer_seg], ax
        mov     [..@rm_seg], ax
        mov     ax, [psp_seg]
        mov     [info_psp], ax
        mov     di, idt
        mov     bx, int_stubs
        mov     cx, 256
.gate:  mov     [di], bx                ; a 32-bit interrupt gate per vector
        mov     word [di + 2], SEL_LCODE
        mov     dword [di + 4], 8E00h
        add     bx, 10
        add     di, 8
        loop    .gate
        mov     eax, [block_kb]
        shl     eax, 10
        add     eax, [block_base]
        mov     [info_end], eax
        and     al, 0F0h
        mov     [pm_esp], eax
        mov     eax, [block_base]
        mov     [info_base], eax
        add     eax, [hdr_entry]
        mov     [entry_ptr], eax

        cli
        lgdt    [gdtr]
        lidt    [pm_idtr]
        mov     eax, cr0
        or      al, 1
        mov     cr0, eax
        jmp     dword SEL_LCODE:pm_start

; Reads CX bytes from the program file to DS:DX; AX the count, CF on error.
read_file:
        mov     bx, [file]
        mov     ah, 3Fh
        int     21h
        ret

; Writes the base in EAX into the descriptor at SI.
set_base:
        mov     [si + 2], ax
        ror     eax, 16
        mov     [si + 4], al
        mov     [si + 7], ah
        ror     eax, 16
        ret

no_486: mov     dx, msg_486
        jmp     cannot_run
in_v86: mov     dx, msg_v86
        jmp     cannot_run
no_xms: mov     dx, msg_xms
        jmp     cannot_run
no_a20: mov     dx, msg_a20
        jmp     cannot_run
no_memory:
        mov     dx, msg_memory
cannot_run:
        mov     byte [exit_code], 253
        jmp     leave
bad_file:
        mov     dx, msg_file
        mov     byte [exit_code], 254

; Every way out ends here, in real mode, DS the loader's, DX the message or
; 0: undoes what was done, in reverse, and ends with exit_code.
leave:  cli
        mov     ax, cs
        mov     ds, ax
        mov     es, ax
        mov     ss, ax
        mov     sp, stack_top
        sti
        push    dx
        cmp     byte [hooked], 0
        je      .unhooked
        mov     al, [pic_masks]
        out     21h, al
        mov     al, [pic_masks + 1]
        out     0A1h, al
        mov     si, hooks
.unhook:
        mov     al, [si]
        or      al, al
        jz      .unhooked
        push    ds
        mov     dx, [si + 1]
        mov     ds, [si + 3]
        mov     ah, 25h
        int     21h
        pop     ds
        add     si, 7
        jmp     .unhook
.unhooked:
        cmp     byte [a20_on], 0
        je      .a20
        mov     ah, 06h
        call    far [xms]
.a20:   mov     dx, [xms_handle]
        cmp     byte [locked], 0
        je      .unlocked
        mov     ah, 0Dh
        call    far [xms]
.unlocked:
        or      dx, dx
        jz      .freed
        mov     ah, 0Ah
        call    far [xms]
.freed: mov     bx, [file]
        or      bx, bx
        jz      .closed
        mov     ah, 3Eh
        int     21h
.closed:
        pop     dx
        or      dx, dx
        jz      .quiet
        mov     ah, 09h
        int     21h
.quiet: mov     ah, 4Ch
        mov     al, [exit_code]
        int     21h

; Real-mode handlers. Ctrl-C (INT 23h) and Ctrl-Break (INT 1Bh) only raise
; the flag the payload reads at its next call; returning with IRET lets the
; interrupted DOS call go on.
on_break:
        or      byte [cs:events], 1
        iret
; A critical error: its code for the payload, and Fail where DOS allows it
; (else Ignore, else Retry), so that the call returns an error.
on_critical:
        or      byte [cs:events], 2
        mov     [cs:critical], di
        mov     [cs:critical + 1], ah
        mov     al, 3
        test    ah, 08h
        jnz     .answer
        xor     al, al
        test    ah, 20h
        jnz     .answer
        mov     al, 1
.answer:
        iret

; From protected mode (DS the loader's, interrupts off) to real mode, the
; action in rm_action, and back; returns to the caller on its own stack.
bits 32
go_real:
        mov     [pm_esp], esp
        mov     [pm_ss], ss
        jmp     SEL_CODE16:.pm16
bits 16
.pm16:  mov     ax, SEL_DATA16
        mov     ss, ax
        mov     sp, stack_top
        mov     es, ax
        mov     fs, ax
        mov     gs, ax
        lidt    [rm_idtr]
        mov     eax, cr0
        and     al, 0FEh
        mov     cr0, eax
        db      0EAh                    ; jmp far loader_seg:.real
        dw      .real
..@rm_seg: dw    0
.real:  mov     ax, cs
        mov     ds, ax
        mov     es, ax
        mov     fs, ax
        mov     gs, ax
        mov     ss, ax
        mov     sp, stack_top
        movzx   bx, byte [r_vector]
        shl     bx, 2
        xor     ax, ax
        mov     es, ax
        mov     eax, [es:bx]
        mov     [rm_target], eax
        cmp     byte [rm_action], 1
        je      .interrupt
        ja      .leave
        cmp     byte [r_vector], 21h    ; a Ctrl-C waiting in the BIOS keyboard
        jne     .call                   ; buffer counts at every DOS call, as
        mov     ah, 01h                 ; with BREAK ON
        int     16h
        jz      .call
        cmp     al, 03h
        jne     .call
        xor     ah, ah
        int     16h
        or      byte [events], 1
.call:  mov     eax, [r_eax]            ; the gate: the payload's registers
        mov     ebx, [r_ebx]
        mov     ecx, [r_ecx]
        mov     edx, [r_edx]
        mov     esi, [r_esi]
        mov     edi, [r_edi]
        mov     ebp, [r_ebp]
        mov     es, [r_es]
        mov     ds, [r_ds]
        sti
        pushf
        cli
        call    far [cs:rm_target]
        cli
        mov     [cs:r_eax], eax
        pushf
        pop     word [cs:r_flags]
        mov     [cs:r_ebx], ebx
        mov     [cs:r_ecx], ecx
        mov     [cs:r_edx], edx
        mov     [cs:r_esi], esi
        mov     [cs:r_edi], edi
        mov     [cs:r_ebp], ebp
        mov     [cs:r_ds], ds
        mov     [cs:r_es], es
        mov     ax, cs
        mov     ds, ax
        jmp     .back
.interrupt:                             ; a hardware interrupt, as INT would
        pushf
        call    far [rm_target]
        jmp     .back
.leave: xor     dx, dx
        cmp     byte [message], 0
        je      leave
        mov     dx, message
        jmp     leave
.back:  cli
        lidt    [pm_idtr]
        mov     eax, cr0
        or      al, 1
        mov     cr0, eax
        jmp     dword SEL_LCODE:.prot
bits 32
.prot:  mov     ax, SEL_DATA16
        mov     ds, ax
        lss     esp, [pm_esp]
        ret

; The first entry into protected mode: relocate the image, clear its bss,
; start it.
pm_start:
        mov     ax, SEL_DATA16
        mov     ds, ax
        mov     ax, SEL_DATA
        mov     es, ax
        mov     fs, ax
        mov     gs, ax
        mov     ss, ax
        mov     esp, [pm_esp]
        mov     ebx, [block_base]
        mov     esi, ebx
        add     esi, [hdr_image]
        mov     ecx, [hdr_relocs]
        jecxz   .relocated
.reloc: mov     eax, [es:esi]
        add     [es:ebx + eax], ebx
        add     esi, 4
        loop    .reloc
.relocated:
        mov     edi, ebx
        add     edi, [hdr_image]
        mov     ecx, [hdr_memory]
        sub     ecx, [hdr_image]
        xor     eax, eax
        cld
        rep     stosb
        mov     eax, [loader_base]
        add     eax, info
        push    dword SEL_CODE
        push    dword [entry_ptr]
        mov     cx, SEL_DATA
        mov     ds, cx
        sti
        retf

; The gate (see the top). Interrupts stay off until the payload's flags
; come back with its return.
gate:   pushfd
        cli
        push    ds
        push    es
        push    fs
        push    gs
        pushad
        mov     cx, SEL_DATA16
        mov     ds, cx
        mov     cx, SEL_DATA
        mov     es, cx
        cmp     eax, 1
        je      .exit
        mov     edi, r_eax
        mov     ecx, REGS_DWORDS
.in:    mov     eax, [es:esi]
        mov     [edi], eax
        add     esi, 4
        add     edi, 4
        loop    .in
        mov     byte [rm_action], 0
        call    go_real
        mov     ax, SEL_DATA
        mov     es, ax
        xor     eax, eax                ; what came since the last call
        xchg    al, [events]
        mov     [r_events], eax
        movzx   eax, word [critical]
        mov     [r_critical], eax
        mov     esi, r_eax
        mov     edi, [esp + 4]          ; the payload's ESI, from pushad
        mov     ecx, REGS_DWORDS
.out:   mov     eax, [esi]
        mov     [es:edi], eax
        add     esi, 4
        add     edi, 4
        loop    .out
        popad
        pop     gs
        pop     fs
        pop     es
        pop     ds
        popfd
        retf
.exit:  mov     [exit_code], bl
        mov     byte [rm_action], 2
        call    go_real

; One stub of 10 bytes per vector: push dword vector, jmp near common.
int_stubs:
%assign v 0
%rep 256
        push    strict dword v
        jmp     strict near int_common
%assign v v + 1
%endrep

; IRQ 0-7 arrive on vectors 08h-0Fh, where CPU exceptions 8-15 land too:
; the master PIC's in-service register tells them apart. IRQ 8-15 arrive on
; 70h-77h. An IRQ is reflected to its real-mode handler, which ends it.
int_common:
        push    ds
        push    es
        push    fs
        push    gs
        pushad
        mov     ax, SEL_DATA16
        mov     ds, ax
        mov     eax, [esp + 48]         ; the vector
        cmp     al, 70h
        jb      .low
        cmp     eax, 77h
        jbe     .reflect
        jmp     exception
.low:   cmp     eax, 8
        jb      exception
        cmp     eax, 15
        ja      exception
        mov     ecx, eax
        mov     al, 0Bh                 ; read the in-service register
        out     20h, al
        in      al, 20h
        mov     ah, al
        mov     al, 0Ah                 ; and the request register after
        out     20h, al
        bt      eax, ecx                ; bit vector - 8 of AH
        mov     eax, [esp + 48]
        jnc     .not_irq
.reflect:
        mov     [r_vector], al
        mov     byte [rm_action], 1
        call    go_real
.done:  popad
        pop     gs
        pop     fs
        pop     es
        pop     ds
        add     esp, 4
        iretd
.not_irq:
        cmp     al, 15                  ; a spurious IRQ 7: nothing to end
        je      .done

; A CPU exception: report the vector, the address and the error code, then
; leave as every way out does.
exception:
        mov     edi, message
        mov     esi, msg_exception
        call    copy_text
        mov     eax, [esp + 48]
        mov     ecx, 2
        call    hex
        mov     eax, [esp + 48]
        mov     ebx, 52                 ; where EIP lies on the stack
        mov     edx, 27D00h             ; vectors with an error code
        xor     ebp, ebp
        cmp     eax, 32
        jae     .plain
        bt      edx, eax
        jnc     .plain
        mov     ebp, [esp + ebx]
        add     ebx, 4
.plain: mov     esi, msg_at
        call    copy_text
        mov     eax, [esp + ebx + 4]
        mov     ecx, 4
        call    hex
        mov     byte [edi], ':'
        inc     edi
        mov     eax, [esp + ebx]
        mov     ecx, 8
        call    hex
        mov     esi, msg_offset
        call    copy_text
        mov     eax, [esp + ebx]
        sub     eax, [block_base]
        mov     ecx, 8
        call    hex
        mov     esi, msg_code
        call    copy_text
        mov     eax, ebp
        mov     ecx, 4
        call    hex
        mov     esi, msg_end
        call    copy_text
        mov     byte [exit_code], 255
        mov     byte [rm_action], 2
        call    go_real

; Copies the 0-ended text at DS:ESI to DS:EDI (EDI after it).
copy_text:
        mov     al, [esi]
        or      al, al
        jz      .end
        mov     [edi], al
        inc     esi
        inc     edi
        jmp     copy_text
.end:   ret
; Writes the low ECX hex digits of EAX at DS:EDI (EDI after them).
hex:    mov     edx, eax
        lea     edi, [edi + ecx]
        push    edi
.digit: dec     edi
        mov     al, dl
        and     al, 0Fh
        add     al, '0'
        cmp     al, '9'
        jbe     .put
        add     al, 7
.put:   mov     [edi], al
        shr     edx, 4
        loop    .digit
        pop     edi
        ret

align 8
gdt:    dq      0
        dw      0FFFFh, 0, 9A00h, 00CFh ; flat code
        dw      0FFFFh, 0, 9200h, 00CFh ; flat data
gdt_lcode:
        dw      0FFFFh, 0, 9A00h, 00CFh
gdt_code16:
        dw      0FFFFh, 0, 9A00h, 0000h
gdt_data16:
        dw      0FFFFh, 0, 9200h, 0000h
gdt_end:
gdtr:   dw      gdt_end - gdt - 1
        dd      gdt
pm_idtr:
        dw      256 * 8 - 1
        dd      idt
rm_idtr:
        dw      3FFh
        dd      0

; The information block the payload gets (see the top).
align 4
info:
gate_ptr:
        dd      gate
        dw      SEL_LCODE, 0
info_base:      dd 0                    ; the block: its flat start and end
info_end:       dd 0
info_xfer:      dd xfer                 ; the transfer buffer, flat
info_xfer_size: dd XFER_BYTES
info_xfer_seg:  dw 0                    ; and as segment:offset in real mode
                dw xfer
info_psp:       dw 0, 0                 ; the PSP's segment

; The register block while a gate call runs.
r_eax:  dd      0
r_ebx:  dd      0
r_ecx:  dd      0
r_edx:  dd      0
r_esi:  dd      0
r_edi:  dd      0
r_ebp:  dd      0
r_ds:   dd      0
r_es:   dd      0
r_flags:        dd 0
r_vector:       dd 0
r_events:       dd 0
r_critical:     dd 0

hooks:  db      1Bh
        dd      0
        dw      on_break
        db      23h
        dd      0
        dw      on_break
        db      24h
        dd      0
        dw      on_critical
        db      0

hdr:            dd 0
hdr_image:      dd 0
hdr_memory:     dd 0
hdr_entry:      dd 0
hdr_relocs:     dd 0
hdr_stack:      dd 0
xms:            dd 0
mv_length:      dd 0                    ; the XMS move block
                dw 0
mv_src:         dd 0
mv_dst_handle:  dw 0
mv_dst:         dd 0
entry_ptr:      dd 0
pm_esp:         dd 0
pm_ss:          dw 0
rm_target:      dd 0
loader_base:    dd 0
block_base:     dd 0
block_kb:       dd 0
need_kb:        dd 0
copy_bytes:     dd 0
critical:       dw 0
psp_seg:        dw 0
loader_seg:     dw 0
file:           dw 0
xms_handle:     dw 0
pic_masks:      dw 0
locked:         db 0
a20_on:         db 0
hooked:         db 0
events:         db 0
rm_action:      db 0
exit_code:      db 0

msg_486:        db 'This program needs a 486 or later processor.', 13, 10, '$'
msg_v86:        db 'This program cannot run in virtual 8086 mode: remove EMM386 or the '
                db 'like (VCPI is not supported).', 13, 10, '$'
msg_xms:        db 'This program needs an XMS driver (HIMEM.SYS).', 13, 10, '$'
msg_a20:        db 'This program cannot enable the A20 line.', 13, 10, '$'
msg_memory:     db 'Not enough extended memory for this program.', 13, 10, '$'
msg_file:       db 'This program cannot read its own file.', 13, 10, '$'
msg_exception:  db 'CPU exception ', 0
msg_at:         db 'h at ', 0
msg_offset:     db 'h (program offset ', 0
msg_code:       db 'h), error code ', 0
msg_end:        db 'h.', 13, 10, '$', 0

align 16
code_end:
stub_bytes      equ code_end - code_start + 32
message         equ code_end                    ; 128 bytes
idt             equ message + 128               ; 2 KB
xfer            equ idt + 256 * 8
stack_top       equ xfer + XFER_BYTES + RM_STACK_BYTES
extra_paras     equ (stack_top - code_end + 15) / 16
