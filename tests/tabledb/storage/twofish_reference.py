#!/usr/bin/env python3
# A second, deliberately plain Twofish (g computed through h every time, rounds one by one with the
# word swap), written from the 1998 description, with the engine's two changes as a switch. It
# derives the engine-variant vector that TwofishEngineVariant checks in CryptoPrimitivesTest.cpp.
Q0T=[[8,1,7,13,6,15,3,2,0,11,5,9,14,12,10,4],[14,12,11,8,1,2,3,5,15,4,10,6,7,0,9,13],[11,10,5,14,6,13,9,0,12,8,15,3,2,4,7,1],[13,7,15,4,1,2,6,14,9,11,3,0,8,5,12,10]]
Q1T=[[2,8,11,13,15,7,6,14,3,1,9,4,0,10,12,5],[1,14,2,11,4,12,3,7,6,13,10,5,15,9,0,8],[4,12,7,5,1,6,9,10,0,14,13,8,2,11,3,15],[11,9,5,1,12,3,13,14,6,4,7,15,2,0,8,10]]
def ror4(x,n): return ((x>>n)|(x<<(4-n)))&15
def q(t,x):
    a0,b0=x>>4,x&15
    a1=a0^b0; b1=(a0^ror4(b0,1)^(8*a0))&15
    a2,b2=t[0][a1],t[1][b1]
    a3=a2^b2; b3=(a2^ror4(b2,1)^(8*a2))&15
    a4,b4=t[2][a3],t[3][b3]
    return 16*b4+a4
def q0(x): return q(Q0T,x)
def q1(x): return q(Q1T,x)
def gfmul(a,b,p):
    r=0
    while b:
        if b&1: r^=a
        a<<=1
        if a&0x100: a^=p
        b>>=1
    return r
MDS=[[0x01,0xEF,0x5B,0x5B],[0x5B,0xEF,0xEF,0x01],[0xEF,0x5B,0x01,0xEF],[0xEF,0x01,0xEF,0x5B]]
RS=[[0x01,0xA4,0x55,0x87,0x5A,0x58,0xDB,0x9E],[0xA4,0x56,0x82,0xF3,0x1E,0xC6,0x68,0xE5],[0x02,0xA1,0xFC,0xC1,0x47,0xAE,0x3D,0x19],[0xA4,0x55,0x87,0x5A,0x58,0xDB,0x9E,0x03]]
M32=0xffffffff
def rol(x,n): return ((x<<n)|(x>>(32-n)))&M32
def ror(x,n): return ((x>>n)|(x<<(32-n)))&M32
def b(x,i): return (x>>(8*i))&255
def h(X,L):
    k=len(L); y=[b(X,i) for i in range(4)]
    if k==4: y=[q1(y[0])^b(L[3],0),q0(y[1])^b(L[3],1),q0(y[2])^b(L[3],2),q1(y[3])^b(L[3],3)]
    if k>=3: y=[q1(y[0])^b(L[2],0),q1(y[1])^b(L[2],1),q0(y[2])^b(L[2],2),q0(y[3])^b(L[2],3)]
    y=[q1(q0(q0(y[0])^b(L[1],0))^b(L[0],0)), q0(q0(q1(y[1])^b(L[1],1))^b(L[0],1)),
       q1(q1(q0(y[2])^b(L[1],2))^b(L[0],2)), q0(q1(q1(y[3])^b(L[1],3))^b(L[0],3))]
    z=[0]*4
    for i in range(4):
        for j in range(4): z[i]^=gfmul(MDS[i][j],y[j],0x169)
    return z[0]|z[1]<<8|z[2]<<16|z[3]<<24
def le(bs,i): return int.from_bytes(bs[4*i:4*i+4],'little')
def schedule(key,engine):
    n=16 if len(key)<=16 else 24 if len(key)<=24 else 32
    key=key+bytes(n-len(key)); k=n//8
    M=[le(key,i) for i in range(2*k)]
    Me=M[0::2]; Mo=M[1::2]
    S=[]
    for i in range(k):
        s=[0]*4
        for r in range(4):
            for c in range(8): s[r]^=gfmul(RS[r][c],key[8*i+c],0x14D)
        S.append(s[0]|s[1]<<8|s[2]<<16|s[3]<<24)
    S=S[::-1]
    K=[]
    rho=0x01010101
    for i in range(20):
        A=h(2*i*rho&M32,Me); B=rol(h((2*i+1)*rho&M32,Mo),8)
        K.append((A+B)&M32)
        K.append(rol((A+(B>>1))&M32,9) if engine else rol((A+2*B)&M32,9))
    return K,S
def encrypt(key,pt,engine):
    K,S=schedule(key,engine)
    g=lambda x:h(x,S)
    R=[le(pt,i)^K[i] for i in range(4)]
    # Round by round with the swap. The engine runs 15 iterations of two rounds whose subkey
    # position advances by two words per iteration instead of four.
    if not engine:
        for r in range(16):
            T0=g(R[0]); T1=g(rol(R[1],8))
            F0=(T0+T1+K[2*r+8])&M32; F1=(T0+2*T1+K[2*r+9])&M32
            R=[ror(R[2]^F0,1), rol(R[3],1)^F1, R[0], R[1]]
    else:
        for i in range(15):
            for half in range(2):
                kk=8+2*i+2*half
                T0=g(R[0]); T1=g(rol(R[1],8))
                F0=(T0+T1+K[kk])&M32; F1=(T0+2*T1+K[kk+1])&M32
                R=[ror(R[2]^F0,1), rol(R[3],1)^F1, R[0], R[1]]
    out=[R[2]^K[4],R[3]^K[5],R[0]^K[6],R[1]^K[7]]
    return b''.join(x.to_bytes(4,'little') for x in out).hex().upper()
if __name__ == "__main__":
    print("published, zero key and block:", encrypt(bytes(16), bytes(16), False))
    key = bytes.fromhex("0123456789ABCDEFFEDCBA987654321000112233")
    pt = bytes.fromhex("00112233445566778899AABBCCDDEEFF")
    print("engine, 20-byte key:", encrypt(key, pt, True))
