struct vertex_to_fragment
	{
	float4 HPOS : POSITION;
	float2 uv;
	};


float4 main(vertex_to_fragment IN,
			uniform float ___light_1_intensity,
			uniform float3 ___light_1_lightcolor,
			uniform float ___light_2_intensity,
			uniform float3 ___light_2_lightcolor) : COLOR
	{
	float3 Ci=float3(0,0,0);
	float3 P=0;
	float Oi=1;
	float3 ___tmp_0=0;
	float3 ___tmp_1=0;
	float3 Cl=0;
	float3 L=0;
	float Ol=0;
	float3 Ps=P;
		{
		}
		{
			{
			Cl=((___light_1_intensity).xxx)*(___light_1_lightcolor);
			}
		___tmp_1+=Cl;
			{
			Cl=((___light_2_intensity).xxx)*(___light_2_lightcolor);
			}
		___tmp_1+=Cl;
		}
	Ci=(___tmp_0)+(___tmp_1);
	return(float4(Ci,Oi));
	}
