#!/bin/sh
# SPDX-License-Identifier: MIT
# Writes the example data files in Shift-JIS (code page 932) from the UTF-8
# text below. Run from anywhere; the files land beside this script.
set -eu
cd "$(dirname "$0")"

sjis() {  # sjis FILE: standard input, converted, into FILE
  iconv -f UTF-8 -t CP932 >"$1"
}

# A drill without faults: all three answer kinds.
sjis eitango.eds <<'EOF'
中学一年 英単語の復習 第一回
英単語ドリル 6
3
名詞
動詞
形容詞
0 0
「りんご」を表す英単語を選びなさい。
apple orange grape peach
正解は @apple です。
apple は数えられる名詞です。
1 1
「走る」を英語で書きなさい。

I @run every morning .
run の過去形は ran です。
2 0
「大きい」の反対の意味の語を選びなさい。
small tall long wide
big の反対は @small です。
big と small は対になる形容詞です。
0 2
「これは私の本です」を英語にしなさい。

This is my book .
my は「私の」を表します。
1 1
「泳ぐ」を英語で書きなさい。

They @swim in the sea .
swim の ing 形は swimming です。
2 1
「美しい」を英語で書きなさい。

She is @beautiful .
beautiful のつづりに注意しましょう。
EOF

# The comment line is longer than 68 bytes.
sjis komento.eds <<'EOF'
このファイルは中学二年生向けの英語ドリルです。教科書の第三課から第五課までの単語を集めました。
英語ドリル二年 1
1
名詞
0 0
「机」を表す英単語を選びなさい。
desk chair bed
正解は @desk です。
desk の複数形は desks です。
EOF

# The title is longer than 20 bytes and the number of problems over 600.
sjis hyoudai.eds <<'EOF'
三年生 総復習
中学三年英語総まとめ問題集 700
1
名詞
0 0
「窓」を表す英単語を選びなさい。
window door wall
正解は @window です。
window の w は二つあります。
EOF

# Unit names: one with a half-width space, one longer than 20 bytes.
sjis tangen.eds <<'EOF'
単元の名前を確かめる例
品詞別ドリル 1
4
名詞
動 詞
前置詞と接続詞のまとめ
副詞
0 0
「速く」を表す英単語を選びなさい。
fast slow late
正解は @fast です。
fast は形容詞にも副詞にもなります。
EOF

# Choice kind: the answer is not among the choices, a choice of more than
# 20 bytes, and a question word that is @ alone.
sjis sentaku.eds <<'EOF'
選択問題のまちがい例
果物の英単語 3
1
名詞
0 0
「ぶどう」を表す英単語を選びなさい。
apple orange peach
正解は @grape です。
grape は数えられる名詞です。
0 0
「いちご」を表す英単語を選びなさい。
strawberry-milkshake-large melon banana
正解は @melon です。
strawberry のつづりは長いので注意。
0 0
「もも」を表す英単語を選びなさい。
peach pear plum
正解は @ です。
peach です。
EOF

# Key-in kind: a hyphen and a digit after @, an @ inside a word, no
# question word. The first record is good: 病院 is an ordinary word.
sjis kakikomi.eds <<'EOF'
書き取り問題のまちがい例
動詞の書き取り 4
1
動詞
0 1
「行く」を英語で書きなさい。

私は病院へ @go .
go の過去形は went です。
0 1
「電子メールを送る」を英語で書きなさい。

I send an @e-mail .
e-mail は半角英字と記号の組み合わせです。
0 1
「見る」を英語で書きなさい。

I @see2 a bird on the tree@park .
see の過去形は saw です。
0 1
「読む」を英語で書きなさい。

I read a book every day .
read は過去形も同じつづりです。
EOF

# Sentence kind: the full stop attached to the last word, and more than
# 14 words.
sjis bunshou.eds <<'EOF'
英作文のまちがい例
英作文ドリル 2
1
英作文
0 2
「私は学生です」を英語にしなさい。

I am a student.
文末のピリオドは離して書きます。
0 2
「私は毎朝七時に起きて公園を走ります」を英語にしなさい。

I get up at seven every morning and run in the park near my house .
長い文は二つに分けてもよい。
EOF

# So many faults that the check stops at the error limit.
sjis genkai.eds <<'EOF'
エラーが多すぎて途中で止まる例
まちがいだらけ 4
1
名詞
0 1

apple
りんご
説明はここに書きますが、この行は六十八バイトを超えてしまうほど長く書かれています。
0 1

orange
みかん
説明はここに書きますが、この行は六十八バイトを超えてしまうほど長く書かれています。
0 1

grape
ぶどう
説明はここに書きますが、この行は六十八バイトを超えてしまうほど長く書かれています。
0 1
「もも」を英語で書きなさい。

It is a @peach .
peach の複数形は peaches です。
EOF

# Two line feeds too many after the last record: only a warning.
{
  sjis amari.eds <<'EOF'
最後に空行が残っている例
曜日の英単語 1
1
曜日
0 1
「月曜日」を英語で書きなさい。

Today is @Monday .
曜日は大文字で書き始めます。
EOF
  printf '\n\n' >>amari.eds
}

# Three problems declared, two records present.
sjis kazu.eds <<'EOF'
問題数が合わない例
色の英単語 3
1
色
0 0
「赤」を表す英単語を選びなさい。
red blue green
正解は @red です。
red は色を表す形容詞でもあります。
0 0
「青」を表す英単語を選びなさい。
red blue green
正解は @blue です。
blue の発音に注意しましょう。
EOF
